using System;

namespace Zorvik.Orbyte.Utilities
{
    /// <summary>A double-precision rotation quaternion (w, x, y, z); see Conventions.cs.</summary>
    [InDocument]
    public struct Quaternion : IEquatable<Quaternion>
    {
        public double W;
        public double X;
        public double Y;
        public double Z;

        public Quaternion(double w, double x, double y, double z) { W = w; X = x; Y = y; Z = z; }

        /// <summary>The identity rotation.</summary>
        public Quaternion() : this(1, 0, 0, 0) { }

        public static Quaternion Identity => new Quaternion();

        public double Length => Magnitude.Of(W, X, Y, Z);

        /// <summary>About X by pitch, then Y by yaw, then Z by roll (radians).</summary>
        public static Quaternion FromEulerAngle(double pitch, double yaw, double roll)
        {
            double cr = Math.Cos(pitch / 2), sr = Math.Sin(pitch / 2);
            double cp = Math.Cos(yaw / 2), sp = Math.Sin(yaw / 2);
            double cy = Math.Cos(roll / 2), sy = Math.Sin(roll / 2);
            return new Quaternion(cr * cp * cy + sr * sp * sy, sr * cp * cy - cr * sp * sy,
                                  cr * sp * cy + sr * cp * sy, cr * cp * sy - sr * sp * cy);
        }

        public static Quaternion FromEulerAngle(Vector3 eulerAngle) => FromEulerAngle(eulerAngle.X, eulerAngle.Y, eulerAngle.Z);

        /// <summary>
        /// (pitch, yaw, roll) of this rotation, inverse of FromEulerAngle, with yaw in [-pi/2, pi/2]:
        /// the angles rebuild the rotation to rounding, at and near the lock too.
        /// </summary>
        public Vector3 EulerAngles() => EulerAnglesOf(Normalize().ToMatrix());

        // M = Rx * Ry * Rz has m02 = -sin y, (m12, m22) = cos y (sin x, cos x), and, whatever x is,
        // sin z = sin x m20 - cos x m10 and cos z = cos x m11 - sin x m21. So z is taken from the x
        // found, not on its own: near the lock x is ill-determined, and only this keeps z - x (or
        // z + x) right. At the lock x is 0 and z carries the whole turn.
        private static Vector3 EulerAnglesOf(Matrix4 m)
        {
            double cosY = Magnitude.Of(m.m12, m.m22);
            double x = cosY > LockCosine ? Math.Atan2(m.m12, m.m22) : 0;
            double sx = Math.Sin(x), cx = Math.Cos(x);
            double y = Math.Atan2(-m.m02, cosY);
            double z = Math.Atan2(sx * m.m20 - cx * m.m10, cx * m.m11 - sx * m.m21);
            return new Vector3(x, y, z);
        }

        // below this cos y is rounding of a unit matrix's entries: y is at the lock
        private const double LockCosine = 8.0 / (1L << 52);

        /// <summary>The rotation as a row-vector matrix.</summary>
        public Matrix4 ToMatrix()
        {
            double xx = X * X, yy = Y * Y, zz = Z * Z, xy = X * Y, xz = X * Z, yz = Y * Z, wx = W * X, wy = W * Y, wz = W * Z;
            return new Matrix4(1 - 2 * (yy + zz), 2 * (xy + wz), 2 * (xz - wy), 0,
                               2 * (xy - wz), 1 - 2 * (xx + zz), 2 * (yz + wx), 0,
                               2 * (xz + wy), 2 * (yz - wx), 1 - 2 * (xx + yy), 0,
                               0, 0, 0, 1);
        }

        /// <summary>The rotation followed by the translation.</summary>
        public Matrix4 ToMatrix(Vector3 translation)
        {
            Matrix4 m = ToMatrix();
            m.m30 = translation.X; m.m31 = translation.Y; m.m32 = translation.Z;
            return m;
        }

        /// <summary>The rotation of a row-vector rotation matrix (its upper 3x3 orthonormal).</summary>
        public static Quaternion FromMatrix(Matrix4 m)
        {
            // the column-vector matrix is the transpose: c[i][j] = m[j, i]
            double c00 = m.m00, c11 = m.m11, c22 = m.m22;
            double c01 = m.m10, c10 = m.m01, c02 = m.m20, c20 = m.m02, c12 = m.m21, c21 = m.m12;
            double trace = c00 + c11 + c22;
            Quaternion q;
            if (trace > 0)
            {
                double s = Math.Sqrt(trace + 1.0) * 2;
                q = new Quaternion(0.25 * s, (c21 - c12) / s, (c02 - c20) / s, (c10 - c01) / s);
            }
            else if (c00 > c11 && c00 > c22)
            {
                double s = Math.Sqrt(1.0 + c00 - c11 - c22) * 2;
                q = new Quaternion((c21 - c12) / s, 0.25 * s, (c01 + c10) / s, (c02 + c20) / s);
            }
            else if (c11 > c22)
            {
                double s = Math.Sqrt(1.0 + c11 - c00 - c22) * 2;
                q = new Quaternion((c02 - c20) / s, (c01 + c10) / s, 0.25 * s, (c12 + c21) / s);
            }
            else
            {
                double s = Math.Sqrt(1.0 + c22 - c00 - c11) * 2;
                q = new Quaternion((c10 - c01) / s, (c02 + c20) / s, (c12 + c21) / s, 0.25 * s);
            }
            return q.Normalize();
        }

        public Quaternion Conjugate() => new Quaternion(W, -X, -Y, -Z);

        public Quaternion Inverse()
        {
            // the conjugate over the squared length, taken of the quaternion scaled and scaled back:
            // neither square overflows nor vanishes
            double w = W, x = X, y = Y, z = Z;
            int k = Magnitude.Scale(ref w, ref x, ref y, ref z);
            double n = w * w + x * x + y * y + z * z;
            if (n == 0) throw new InvalidOperationException("a zero quaternion has no inverse");
            return new Quaternion(Math.ScaleB(w / n, -k), Math.ScaleB(-x / n, -k), Math.ScaleB(-y / n, -k), Math.ScaleB(-z / n, -k));
        }

        public double Dot(Quaternion q) => W * q.W + X * q.X + Y * q.Y + Z * q.Z;

        public Quaternion Normalize()
        {
            double w = W, x = X, y = Y, z = Z;
            return Magnitude.Normalize(ref w, ref x, ref y, ref z) ? new Quaternion(w, x, y, z) : this;
        }

        /// <summary>The angle (radians, in [0, 2 pi]) and unit axis; the X axis for no rotation.</summary>
        public void ToAngleAxis(out double angle, out Vector3 axis)
        {
            Quaternion q = Normalize();
            double s = Math.Sqrt(q.X * q.X + q.Y * q.Y + q.Z * q.Z);
            if (s == 0)
            {
                angle = 0;
                axis = Vector3.UnitX;
                return;
            }
            angle = 2 * Math.Atan2(s, q.W);
            axis = new Vector3(q.X / s, q.Y / s, q.Z / s);
        }

        /// <summary>This rotation, then rhs (the Hamilton product rhs * this).</summary>
        public Quaternion Concat(Quaternion rhs) => Multiply(rhs, this);

        public static Quaternion Multiply(Quaternion a, Quaternion b) =>
            new Quaternion(a.W * b.W - a.X * b.X - a.Y * b.Y - a.Z * b.Z,
                           a.W * b.X + a.X * b.W + a.Y * b.Z - a.Z * b.Y,
                           a.W * b.Y - a.X * b.Z + a.Y * b.W + a.Z * b.X,
                           a.W * b.Z + a.X * b.Y - a.Y * b.X + a.Z * b.W);

        public static Quaternion FromAngleAxis(double a, Vector3 axis)
        {
            Vector3 unit = axis.Normalize();
            double s = Math.Sin(a / 2);
            return new Quaternion(Math.Cos(a / 2), unit.X * s, unit.Y * s, unit.Z * s);
        }

        /// <summary>The shortest rotation turning the direction orig into dest.</summary>
        public static Quaternion FromRotation(Vector3 orig, Vector3 dest)
        {
            Vector3 a = orig.Normalize(), b = dest.Normalize();
            double d = a.Dot(b);
            if (d >= 1.0) return Identity;
            if (d <= -1.0 + 1e-15)
            {
                Vector3 axis = Vector3.UnitX.Cross(a);
                if (axis.Length2 < 1e-12) axis = Vector3.UnitY.Cross(a);
                return FromAngleAxis(Math.PI, axis);
            }
            Vector3 c = a.Cross(b);
            return new Quaternion(1 + d, c.X, c.Y, c.Z).Normalize();
        }

        /// <summary>Normalised linear interpolation along the shorter arc, in single-precision steps of t.</summary>
        public static Quaternion Interpolate(float t, Quaternion from, Quaternion to)
        {
            if (from.Dot(to) < 0) to = new Quaternion(-to.W, -to.X, -to.Y, -to.Z);
            double u = 1 - t;
            return new Quaternion(u * from.W + t * to.W, u * from.X + t * to.X, u * from.Y + t * to.Y,
                                  u * from.Z + t * to.Z).Normalize();
        }

        /// <summary>Spherical interpolation along the shorter arc: v1 at 0, v2 (or -v2) at 1.</summary>
        public static Quaternion Slerp(double t, Quaternion v1, Quaternion v2)
        {
            if (v1.Dot(v2) < 0) v2 = new Quaternion(-v2.W, -v2.X, -v2.Y, -v2.Z);
            // the angle between them from the chord and its complement, exact down to the
            // closest rotations, where acos of the dot product is not
            double chord = Magnitude.Of(v1.W - v2.W, v1.X - v2.X, v1.Y - v2.Y, v1.Z - v2.Z);
            double theta = 2 * Math.Atan2(chord, Magnitude.Of(v1.W + v2.W, v1.X + v2.X, v1.Y + v2.Y, v1.Z + v2.Z));
            double s = Math.Sin(theta);
            double a = s == 0 ? 1 - t : Math.Sin((1 - t) * theta) / s;
            double b = s == 0 ? t : Math.Sin(t * theta) / s;
            return new Quaternion(a * v1.W + b * v2.W, a * v1.X + b * v2.X, a * v1.Y + b * v2.Y, a * v1.Z + b * v2.Z);
        }

        public bool Equals(Quaternion o) => W == o.W && X == o.X && Y == o.Y && Z == o.Z;
        public override bool Equals(object obj) => obj is Quaternion q && Equals(q);
        public override int GetHashCode() => HashCode.Combine(W, X, Y, Z);
        public override string ToString() => Text.Of(W, X, Y, Z);
    }
}
