using System;
using System.Numerics;

namespace Zorvik.Orbyte.Utilities
{
    /// <summary>A 4x4 double-precision transform for row vectors (see Conventions.cs).</summary>
    [InDocument]
    public struct Matrix4 : IEquatable<Matrix4>
    {
        public double m00, m01, m02, m03;
        public double m10, m11, m12, m13;
        public double m20, m21, m22, m23;
        public double m30, m31, m32, m33;

        public Matrix4(Vector4 r0, Vector4 r1, Vector4 r2, Vector4 r3)
            : this(r0.X, r0.Y, r0.Z, r0.W, r1.X, r1.Y, r1.Z, r1.W, r2.X, r2.Y, r2.Z, r2.W, r3.X, r3.Y, r3.Z, r3.W) { }

        public Matrix4(double m00, double m01, double m02, double m03, double m10, double m11, double m12, double m13,
                       double m20, double m21, double m22, double m23, double m30, double m31, double m32, double m33)
        {
            this.m00 = m00; this.m01 = m01; this.m02 = m02; this.m03 = m03;
            this.m10 = m10; this.m11 = m11; this.m12 = m12; this.m13 = m13;
            this.m20 = m20; this.m21 = m21; this.m22 = m22; this.m23 = m23;
            this.m30 = m30; this.m31 = m31; this.m32 = m32; this.m33 = m33;
        }

        public Matrix4(FMatrix4 m)
            : this(m.m00, m.m01, m.m02, m.m03, m.m10, m.m11, m.m12, m.m13,
                   m.m20, m.m21, m.m22, m.m23, m.m30, m.m31, m.m32, m.m33) { }

        /// <summary>Sixteen elements in row order.</summary>
        public Matrix4(double[] m) : this()
        {
            if (m == null) throw new ArgumentNullException(nameof(m));
            if (m.Length != 16) throw new ArgumentException("a matrix needs 16 elements, not " + m.Length, nameof(m));
            for (int i = 0; i < 16; i++) this[i / 4, i % 4] = m[i];
        }

        /// <summary>The identity.</summary>
        public Matrix4() : this(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1) { }

        public static Matrix4 Identity => new Matrix4();

        public double this[int row, int column]
        {
            get
            {
                switch (row * 4 + column)
                {
                    case 0: return m00; case 1: return m01; case 2: return m02; case 3: return m03;
                    case 4: return m10; case 5: return m11; case 6: return m12; case 7: return m13;
                    case 8: return m20; case 9: return m21; case 10: return m22; case 11: return m23;
                    case 12: return m30; case 13: return m31; case 14: return m32; case 15: return m33;
                    default: throw new ArgumentOutOfRangeException(nameof(row));
                }
            }
            set
            {
                switch (row * 4 + column)
                {
                    case 0: m00 = value; break; case 1: m01 = value; break; case 2: m02 = value; break; case 3: m03 = value; break;
                    case 4: m10 = value; break; case 5: m11 = value; break; case 6: m12 = value; break; case 7: m13 = value; break;
                    case 8: m20 = value; break; case 9: m21 = value; break; case 10: m22 = value; break; case 11: m23 = value; break;
                    case 12: m30 = value; break; case 13: m31 = value; break; case 14: m32 = value; break; case 15: m33 = value; break;
                    default: throw new ArgumentOutOfRangeException(nameof(row));
                }
            }
        }

        public static Matrix4 Translate(Vector3 t) => Translate(t.X, t.Y, t.Z);

        public static Matrix4 Translate(double tx, double ty, double tz)
        {
            var m = new Matrix4();
            m.m30 = tx; m.m31 = ty; m.m32 = tz;
            return m;
        }

        public static Matrix4 Scale(Vector3 s) => Scale(s.X, s.Y, s.Z);
        public static Matrix4 Scale(double s) => Scale(s, s, s);
        public static Matrix4 Scale(double sx, double sy, double sz)
        {
            var m = new Matrix4();
            m.m00 = sx; m.m11 = sy; m.m22 = sz;
            return m;
        }

        public static Matrix4 RotateFromEuler(Vector3 eul) => RotateFromEuler(eul.X, eul.Y, eul.Z);

        /// <summary>Rx(rx) * Ry(ry) * Rz(rz): about X first, then Y, then Z.</summary>
        public static Matrix4 RotateFromEuler(double rx, double ry, double rz) =>
            RotateX(rx).Concatenate(RotateY(ry)).Concatenate(RotateZ(rz));

        public static Matrix4 RotateX(double a)
        {
            double c = Math.Cos(a), s = Math.Sin(a);
            return new Matrix4(1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1);
        }

        public static Matrix4 RotateY(double a)
        {
            double c = Math.Cos(a), s = Math.Sin(a);
            return new Matrix4(c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1);
        }

        public static Matrix4 RotateZ(double a)
        {
            double c = Math.Cos(a), s = Math.Sin(a);
            return new Matrix4(c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
        }

        public static Matrix4 Rotate(double angle, Vector3 axis) => Quaternion.FromAngleAxis(angle, axis).ToMatrix();
        public static Matrix4 Rotate(Quaternion q) => q.ToMatrix();

        /// <summary>this * m2: this transform first, then m2.</summary>
        public Matrix4 Concatenate(Matrix4 m2)
        {
            var r = new Matrix4();
            for (int i = 0; i < 4; i++)
            {
                for (int j = 0; j < 4; j++)
                {
                    r[i, j] = this[i, 0] * m2[0, j] + this[i, 1] * m2[1, j] + this[i, 2] * m2[2, j] + this[i, 3] * m2[3, j];
                }
            }
            return r;
        }

        public Matrix4 Transpose()
        {
            var r = new Matrix4();
            for (int i = 0; i < 4; i++)
            {
                for (int j = 0; j < 4; j++) r[i, j] = this[j, i];
            }
            return r;
        }

        /// <summary>The same transform without its scale: the three axis rows made unit length.</summary>
        public Matrix4 Normalize()
        {
            Matrix4 r = this;
            for (int i = 0; i < 3; i++)
            {
                Vector3 axis = new Vector3(r[i, 0], r[i, 1], r[i, 2]).Normalize();
                for (int j = 0; j < 3; j++) r[i, j] = axis[j];
            }
            return r;
        }

        /// <summary>The inverse (GaussJordan, below).</summary>
        public Matrix4 Inverse()
        {
            // what the elimination makes of the identity (a -0 in it included), without it: every
            // node's transform inverts its post-rotation, mostly none, and the generic arithmetic
            // is not compiled ahead of time, so that a first save would wait for it
            if (Equals(Identity)) return Identity;
            var a = new double[4, 4];
            for (int i = 0; i < 4; i++)
            {
                for (int j = 0; j < 4; j++) a[i, j] = this[i, j];
            }
            a = GaussJordan.Inverse(a);
            var r = new Matrix4();
            for (int i = 0; i < 4; i++)
            {
                for (int j = 0; j < 4; j++) r[i, j] = a[i, j];
            }
            return r;
        }

        /// <summary>This matrix becomes scale, then the Euler rotation (radians), then the translation.</summary>
        public void SetTRS(Vector3 translation, Vector3 rotation, Vector3 scale)
        {
            this = Scale(scale).Concatenate(RotateFromEuler(rotation)).Concatenate(Translate(translation));
        }

        /// <summary>The sixteen elements in row order.</summary>
        public double[] ToArray()
        {
            var r = new double[16];
            for (int i = 0; i < 16; i++) r[i] = this[i / 4, i % 4];
            return r;
        }

        /// <summary>
        /// Splits an affine transform into scale, rotation and translation (M = S * R * T): true when
        /// the parts rebuild the matrix to rounding. False for a matrix that is not affine, has an
        /// axis without length, or whose axes are not at right angles (a shear, or an uneven scale
        /// after a rotation); the parts are then its best ones: the translation row, the axis
        /// lengths and the rotation of the axes made unit length (the identity while an axis has
        /// no length).
        /// </summary>
        public bool Decompose(out Vector3 translation, out Vector3 scaling, out Quaternion rotation) =>
            Decompose(out translation, out scaling, out rotation, Rounding);

        /// <summary>What Decompose takes as rounding, a share of each axis's length.</summary>
        internal const double Rounding = 64.0 / (1L << 52);

        /// <summary>
        /// Decompose, true when each axis row is rebuilt within the share of its own length: a
        /// real shear misses by far more, and a tiny axis beside a huge one is judged by its own size.
        /// </summary>
        internal bool Decompose(out Vector3 translation, out Vector3 scaling, out Quaternion rotation, double share)
        {
            translation = new Vector3(m30, m31, m32);
            var rows = new[] { new Vector3(m00, m01, m02), new Vector3(m10, m11, m12), new Vector3(m20, m21, m22) };
            double sx = rows[0].Length, sy = rows[1].Length, sz = rows[2].Length;
            if (rows[0].Cross(rows[1]).Dot(rows[2]) < 0) sx = -sx;
            scaling = new Vector3(sx, sy, sz);
            rotation = Quaternion.Identity;
            if (sx == 0 || sy == 0 || sz == 0) return false;
            var r = new Matrix4(rows[0].X / sx, rows[0].Y / sx, rows[0].Z / sx, 0,
                                rows[1].X / sy, rows[1].Y / sy, rows[1].Z / sy, 0,
                                rows[2].X / sz, rows[2].Y / sz, rows[2].Z / sz, 0, 0, 0, 0, 1);
            rotation = Quaternion.FromMatrix(r);
            if (m03 != 0 || m13 != 0 || m23 != 0 || m33 != 1) return false;
            Matrix4 rebuilt = Scale(scaling).Concatenate(rotation.ToMatrix());
            for (int i = 0; i < 3; i++)
            {
                double tolerance = share * Math.Abs(scaling[i]);
                for (int j = 0; j < 3; j++)
                {
                    if (!(Math.Abs(this[i, j] - rebuilt[i, j]) <= tolerance)) return false;
                }
            }
            return true;
        }

        public double Determinant
        {
            get
            {
                double s0 = m00 * m11 - m10 * m01, s1 = m00 * m12 - m10 * m02, s2 = m00 * m13 - m10 * m03;
                double s3 = m01 * m12 - m11 * m02, s4 = m01 * m13 - m11 * m03, s5 = m02 * m13 - m12 * m03;
                double c5 = m22 * m33 - m32 * m23, c4 = m21 * m33 - m31 * m23, c3 = m21 * m32 - m31 * m22;
                double c2 = m20 * m33 - m30 * m23, c1 = m20 * m32 - m30 * m22, c0 = m20 * m31 - m30 * m21;
                return s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
            }
        }

        /// <summary>
        /// The matrix as TransformPoint takes it, without the projective column it ignores, so
        /// that the product of two carries a point as the two do one after the other.
        /// </summary>
        internal Matrix4 Affine()
        {
            Matrix4 m = this;
            m.m03 = m.m13 = m.m23 = 0;
            m.m33 = 1;
            return m;
        }

        public Vector3 TransformPoint(Vector3 p) =>
            new Vector3(p.X * m00 + p.Y * m10 + p.Z * m20 + m30, p.X * m01 + p.Y * m11 + p.Z * m21 + m31,
                        p.X * m02 + p.Y * m12 + p.Z * m22 + m32);

        public bool Equals(Matrix4 o)
        {
            for (int i = 0; i < 16; i++)
            {
                if (this[i / 4, i % 4] != o[i / 4, i % 4]) return false;
            }
            return true;
        }

        public override bool Equals(object obj) => obj is Matrix4 m && Equals(m);

        public override int GetHashCode()
        {
            var h = new HashCode();
            for (int i = 0; i < 16; i++) h.Add(this[i / 4, i % 4]);
            return h.ToHashCode();
        }

        public override string ToString() => Text.Of(ToArray());
    }

    /// <summary>The single-precision twin of Matrix4, computing in single precision.</summary>
    [InDocument]
    public struct FMatrix4 : IEquatable<FMatrix4>
    {
        public float m00, m01, m02, m03;
        public float m10, m11, m12, m13;
        public float m20, m21, m22, m23;
        public float m30, m31, m32, m33;

        public FMatrix4(float m00, float m01, float m02, float m03, float m10, float m11, float m12, float m13,
                        float m20, float m21, float m22, float m23, float m30, float m31, float m32, float m33)
        {
            this.m00 = m00; this.m01 = m01; this.m02 = m02; this.m03 = m03;
            this.m10 = m10; this.m11 = m11; this.m12 = m12; this.m13 = m13;
            this.m20 = m20; this.m21 = m21; this.m22 = m22; this.m23 = m23;
            this.m30 = m30; this.m31 = m31; this.m32 = m32; this.m33 = m33;
        }

        public FMatrix4(Matrix4 mat) : this()
        {
            for (int i = 0; i < 16; i++) this[i / 4, i % 4] = (float)mat[i / 4, i % 4];
        }

        public FMatrix4(FVector4 r0, FVector4 r1, FVector4 r2, FVector4 r3)
            : this(r0.X, r0.Y, r0.Z, r0.W, r1.X, r1.Y, r1.Z, r1.W, r2.X, r2.Y, r2.Z, r2.W, r3.X, r3.Y, r3.Z, r3.W) { }

        /// <summary>The identity.</summary>
        public FMatrix4() : this(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1) { }

        public static FMatrix4 Identity => new FMatrix4();

        public float this[int row, int column]
        {
            get
            {
                switch (row * 4 + column)
                {
                    case 0: return m00; case 1: return m01; case 2: return m02; case 3: return m03;
                    case 4: return m10; case 5: return m11; case 6: return m12; case 7: return m13;
                    case 8: return m20; case 9: return m21; case 10: return m22; case 11: return m23;
                    case 12: return m30; case 13: return m31; case 14: return m32; case 15: return m33;
                    default: throw new ArgumentOutOfRangeException(nameof(row));
                }
            }
            set
            {
                switch (row * 4 + column)
                {
                    case 0: m00 = value; break; case 1: m01 = value; break; case 2: m02 = value; break; case 3: m03 = value; break;
                    case 4: m10 = value; break; case 5: m11 = value; break; case 6: m12 = value; break; case 7: m13 = value; break;
                    case 8: m20 = value; break; case 9: m21 = value; break; case 10: m22 = value; break; case 11: m23 = value; break;
                    case 12: m30 = value; break; case 13: m31 = value; break; case 14: m32 = value; break; case 15: m33 = value; break;
                    default: throw new ArgumentOutOfRangeException(nameof(row));
                }
            }
        }

        public FMatrix4 Concatenate(FMatrix4 m2)
        {
            var r = new FMatrix4();
            for (int i = 0; i < 4; i++)
            {
                for (int j = 0; j < 4; j++)
                {
                    float sum = this[i, 0] * m2[0, j];
                    sum += this[i, 1] * m2[1, j];
                    sum += this[i, 2] * m2[2, j];
                    sum += this[i, 3] * m2[3, j];
                    r[i, j] = sum;
                }
            }
            return r;
        }

        public FMatrix4 Concatenate(Matrix4 m2) => Concatenate(new FMatrix4(m2));

        public FMatrix4 Transpose()
        {
            var r = new FMatrix4();
            for (int i = 0; i < 4; i++)
            {
                for (int j = 0; j < 4; j++) r[i, j] = this[j, i];
            }
            return r;
        }

        public FMatrix4 Inverse()
        {
            var a = new float[4, 4];
            for (int i = 0; i < 4; i++)
            {
                for (int j = 0; j < 4; j++) a[i, j] = this[i, j];
            }
            a = GaussJordan.Inverse(a);
            var r = new FMatrix4();
            for (int i = 0; i < 4; i++)
            {
                for (int j = 0; j < 4; j++) r[i, j] = a[i, j];
            }
            return r;
        }

        public bool Equals(FMatrix4 o)
        {
            for (int i = 0; i < 16; i++)
            {
                if (this[i / 4, i % 4] != o[i / 4, i % 4]) return false;
            }
            return true;
        }

        public override bool Equals(object obj) => obj is FMatrix4 m && Equals(m);

        public override int GetHashCode()
        {
            var h = new HashCode();
            for (int i = 0; i < 16; i++) h.Add(this[i / 4, i % 4]);
            return h.ToHashCode();
        }

        public override string ToString()
        {
            var values = new double[16];
            for (int i = 0; i < 16; i++) values[i] = this[i / 4, i % 4];
            return Text.Of(values);
        }
    }

    /// <summary>
    /// Gauss-Jordan elimination with partial pivoting, in the precision of T (the single-precision
    /// matrices compute in single precision). Each row is first scaled by a power of two to bring
    /// its largest entry into [1, 2) (exact, and undone on the inverse's columns), so that a pivot
    /// is judged against the size of the rows, not of the units they are in: a pivot no larger
    /// than n times the precision times the largest entry so far is rounding left of a zero, and
    /// the matrix is singular.
    /// </summary>
    internal static class GaussJordan
    {
        public static T[,] Inverse<T>(T[,] m) where T : IFloatingPointIeee754<T>
        {
            int n = m.GetLength(0);
            var a = new T[n, 2 * n];
            var exponents = new int[n];
            for (int i = 0; i < n; i++)
            {
                T rowLargest = T.Zero;
                for (int j = 0; j < n; j++) rowLargest = T.Max(rowLargest, T.Abs(m[i, j]));
                exponents[i] = T.IsFinite(rowLargest) && rowLargest > T.Zero ? T.ILogB(rowLargest) : 0;
                for (int j = 0; j < n; j++) a[i, j] = T.ScaleB(m[i, j], -exponents[i]);
                for (int j = n; j < 2 * n; j++) a[i, j] = T.Zero;
                a[i, n + i] = T.One;
            }
            T precision = T.CreateChecked(n) * (T.BitIncrement(T.One) - T.One);
            T largest = T.One;
            for (int column = 0; column < n; column++)
            {
                // rounding grows with the largest entry the elimination has made so far
                for (int i = 0; i < n; i++)
                {
                    for (int j = 0; j < n; j++) largest = T.Max(largest, T.Abs(a[i, j]));
                }
                int pivot = column;
                for (int i = column + 1; i < n; i++)
                {
                    if (T.Abs(a[i, column]) > T.Abs(a[pivot, column])) pivot = i;
                }
                if (T.Abs(a[pivot, column]) <= precision * largest) throw new InvalidOperationException("the matrix is singular");
                if (pivot != column)
                {
                    for (int j = 0; j < 2 * n; j++) (a[pivot, j], a[column, j]) = (a[column, j], a[pivot, j]);
                }
                T p = a[column, column];
                for (int j = 0; j < 2 * n; j++) a[column, j] /= p;
                for (int i = 0; i < n; i++)
                {
                    if (i == column || a[i, column] == T.Zero) continue;
                    T f = a[i, column];
                    for (int j = 0; j < 2 * n; j++) a[i, j] -= f * a[column, j];
                }
            }
            // the inverse of D * M is M^-1 * D^-1: column j of it carries row j's scale
            var r = new T[n, n];
            for (int i = 0; i < n; i++)
            {
                for (int j = 0; j < n; j++) r[i, j] = T.ScaleB(a[i, n + j], -exponents[j]);
            }
            return r;
        }
    }
}
