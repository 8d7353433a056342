using System;

namespace Zorvik.Orbyte.Utilities
{
    public enum ComposeOrder
    {
        Append = 0,
        Prepend = 1,
    }

    public enum RotationOrder
    {
        XYZ = 0,
        XZY = 1,
        YZX = 2,
        YXZ = 3,
        ZXY = 4,
        ZYX = 5,
    }

    /// <summary>
    /// Accumulates a transform. Each operation is composed with the accumulated matrix in the
    /// builder's order: appended (applied after what is there) or prepended (applied before).
    /// The chaining operations return the builder itself.
    /// </summary>
    public class TransformBuilder
    {
        public TransformBuilder(Matrix4 initial, ComposeOrder order)
        {
            Matrix = initial;
            ComposeOrder = order;
        }

        public TransformBuilder(ComposeOrder order) : this(Matrix4.Identity, order) { }

        public Matrix4 Matrix { get; set; }
        public ComposeOrder ComposeOrder { get; set; }

        public void Compose(Matrix4 m)
        {
            switch (ComposeOrder)
            {
                case ComposeOrder.Append: Matrix = Matrix.Concatenate(m); break;
                case ComposeOrder.Prepend: Matrix = m.Concatenate(Matrix); break;
                default: throw new InvalidOperationException("unknown compose order " + (int)ComposeOrder);
            }
        }

        public TransformBuilder Append(Matrix4 m)
        {
            Matrix = Matrix.Concatenate(m);
            return this;
        }

        public TransformBuilder Prepend(Matrix4 m)
        {
            Matrix = m.Concatenate(Matrix);
            return this;
        }

        private TransformBuilder With(Matrix4 m)
        {
            Compose(m);
            return this;
        }

        public TransformBuilder Scale(double s) => With(Matrix4.Scale(s));
        public TransformBuilder Scale(double x, double y, double z) => With(Matrix4.Scale(x, y, z));
        public TransformBuilder Scale(Vector3 s) => With(Matrix4.Scale(s));

        public TransformBuilder RotateDegree(double angle, Vector3 axis) => RotateRadian(angle / Convention.DegreesPerRadian, axis);
        public TransformBuilder RotateRadian(double angle, Vector3 axis) => With(Matrix4.Rotate(angle, axis));

        public void RotateDegree(Vector3 rot, RotationOrder order) => RotateRadian(rot * (1 / Convention.DegreesPerRadian), order);

        /// <summary>The three axis rotations, composed one by one in the order named.</summary>
        public void RotateRadian(Vector3 rot, RotationOrder order)
        {
            string axes = order.ToString();
            foreach (char axis in axes)
            {
                switch (axis)
                {
                    case 'X': Compose(Matrix4.RotateX(rot.X)); break;
                    case 'Y': Compose(Matrix4.RotateY(rot.Y)); break;
                    default: Compose(Matrix4.RotateZ(rot.Z)); break;
                }
            }
        }

        public TransformBuilder RotateEulerRadian(double x, double y, double z) => With(Matrix4.RotateFromEuler(x, y, z));
        public TransformBuilder RotateEulerRadian(Vector3 r) => With(Matrix4.RotateFromEuler(r));

        public TransformBuilder RotateEulerDegree(double degX, double degY, double degZ) =>
            RotateEulerRadian(degX / Convention.DegreesPerRadian, degY / Convention.DegreesPerRadian,
                              degZ / Convention.DegreesPerRadian);

        public TransformBuilder Translate(double tx, double ty, double tz) => With(Matrix4.Translate(tx, ty, tz));
        public TransformBuilder Translate(Vector3 v) => With(Matrix4.Translate(v));

        /// <summary>Maps the X, Y and Z axes onto the axes named.</summary>
        public TransformBuilder Rearrange(Axis newX, Axis newY, Axis newZ)
        {
            Vector3 x = Direction(newX), y = Direction(newY), z = Direction(newZ);
            return With(new Matrix4(x.X, x.Y, x.Z, 0, y.X, y.Y, y.Z, 0, z.X, z.Y, z.Z, 0, 0, 0, 0, 1));
        }

        private static Vector3 Direction(Axis axis) => axis switch
        {
            Axis.XAxis => Vector3.UnitX,
            Axis.YAxis => Vector3.UnitY,
            Axis.ZAxis => Vector3.UnitZ,
            Axis.NegativeXAxis => Vector3.UnitX * -1,
            Axis.NegativeYAxis => Vector3.UnitY * -1,
            Axis.NegativeZAxis => Vector3.UnitZ * -1,
            _ => throw new ArgumentOutOfRangeException(nameof(axis)),
        };

        public TransformBuilder Rotate(Quaternion q) => With(q.ToMatrix());

        public void Reset() => Matrix = Matrix4.Identity;
    }

    /// <summary>Angle conversions and small 2D/3D geometry helpers.</summary>
    public sealed class MathUtils
    {
        private MathUtils()
        {
        }

        public static Vector3 ToDegree(Vector3 radian) => radian * Convention.DegreesPerRadian;
        public static float ToDegree(float radian) => radian * (float)Convention.DegreesPerRadian;
        public static double ToDegree(double radian) => radian * Convention.DegreesPerRadian;
        public static Vector3 ToDegree(double x, double y, double z) => ToDegree(new Vector3(x, y, z));
        public static Vector3 ToRadian(Vector3 degree) => degree * (1 / Convention.DegreesPerRadian);
        public static float ToRadian(float degree) => degree / (float)Convention.DegreesPerRadian;
        public static double ToRadian(double degree) => degree / Convention.DegreesPerRadian;
        public static Vector3 ToRadian(double x, double y, double z) => ToRadian(new Vector3(x, y, z));

        /// <summary>The unit normal of a polygon (Newell's method); zero for fewer than three points.</summary>
        public static Vector3 CalcNormal(Vector3[] points)
        {
            if (points == null || points.Length < 3) return Vector3.Zero;
            var n = new Vector3(0, 0, 0);
            for (int i = 0; i < points.Length; i++)
            {
                Vector3 a = points[i], b = points[(i + 1) % points.Length];
                n += new Vector3((a.Y - b.Y) * (a.Z + b.Z), (a.Z - b.Z) * (a.X + b.X), (a.X - b.X) * (a.Y + b.Y));
            }
            return n.Normalize();
        }

        /// <summary>
        /// Intersects the lines p0 + s d0 and p1 + t d1: 0 when parallel, else 1 with the point stored
        /// as the first item of results when there is room.
        /// </summary>
        public static int FindIntersection(Vector2 p0, Vector2 d0, Vector2 p1, Vector2 d1, Vector2[] results)
        {
            double denominator = d0.Cross(d1);
            if (denominator == 0) return 0;
            double s = (p1 - p0).Cross(d1) / denominator;
            if (results != null && results.Length > 0) results[0] = p0 + d0 * s;
            return 1;
        }

        /// <summary>Inside or on the edge of the triangle p0 p1 p2.</summary>
        public static bool PointInsideTriangle(Vector2 p, Vector2 p0, Vector2 p1, Vector2 p2)
        {
            double a = (p1 - p0).Cross(p - p0), b = (p2 - p1).Cross(p - p1), c = (p0 - p2).Cross(p - p2);
            return (a >= 0 && b >= 0 && c >= 0) || (a <= 0 && b <= 0 && c <= 0);
        }

        /// <summary>Where the ray origin + t dir (t >= 0) meets the segment a b, if it does.</summary>
        public static Vector2? RayIntersect(Vector2 origin, Vector2 dir, Vector2 a, Vector2 b)
        {
            Vector2 edge = b - a;
            double denominator = dir.Cross(edge);
            if (denominator == 0) return null;
            double t = (a - origin).Cross(edge) / denominator;
            double u = (a - origin).Cross(dir) / denominator;
            if (t < 0 || u < 0 || u > 1) return null;
            return origin + dir * t;
        }

        public static double Clamp(double val, double min, double max) => val < min ? min : val > max ? max : val;
    }
}
