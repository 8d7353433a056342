using System;
using System.Globalization;

namespace Zorvik.Orbyte.Utilities
{
    internal static class Text
    {
        public static string Of(params double[] values)
        {
            var parts = new string[values.Length];
            for (int i = 0; i < values.Length; i++) parts[i] = values[i].ToString("R", CultureInfo.InvariantCulture);
            return "(" + string.Join(", ", parts) + ")";
        }
    }

    /// <summary>
    /// Lengths scaled by the largest component first, as math.hypot does: squares past about
    /// 1e154 would overflow and those below about 1e-154 vanish. The scale is a power of two, so
    /// scaling itself rounds nothing.
    /// </summary>
    internal static class Magnitude
    {
        public static double Of(double a, double b, double c = 0, double d = 0)
        {
            double m = Largest(a, b, c, d);
            if (!(m > 0) || double.IsInfinity(m)) return m;
            int k = Math.ILogB(m);
            a = Math.ScaleB(a, -k); b = Math.ScaleB(b, -k); c = Math.ScaleB(c, -k); d = Math.ScaleB(d, -k);
            return Math.ScaleB(Math.Sqrt(a * a + b * b + c * c + d * d), k);
        }

        /// <summary>
        /// The power of two that brings the largest component into [1, 2): what a vector is
        /// divided by before its length is taken; 0 for a zero or non-finite vector, which keep their scale.
        /// </summary>
        public static int Exponent(double a, double b, double c = 0, double d = 0)
        {
            double m = Largest(a, b, c, d);
            return m > 0 && !double.IsInfinity(m) ? Math.ILogB(m) : 0;
        }

        /// <summary>Brings the vector's largest component into [1, 2) (see Exponent); returns the power of two it was divided by.</summary>
        public static int Scale(ref double a, ref double b, ref double c, ref double d)
        {
            int k = Exponent(a, b, c, d);
            a = Math.ScaleB(a, -k); b = Math.ScaleB(b, -k); c = Math.ScaleB(c, -k); d = Math.ScaleB(d, -k);
            return k;
        }

        /// <summary>
        /// The vector divided by its length, taken of the vector scaled first, so that a tiny or
        /// a huge one has a direction too; false, the components left as they are, for a zero vector.
        /// </summary>
        public static bool Normalize(ref double a, ref double b, ref double c, ref double d)
        {
            double sa = a, sb = b, sc = c, sd = d;
            Scale(ref sa, ref sb, ref sc, ref sd);
            double length = Of(sa, sb, sc, sd);
            if (length == 0) return false;
            a = sa / length; b = sb / length; c = sc / length; d = sd / length;
            return true;
        }

        private static double Largest(double a, double b, double c, double d) =>
            Math.Max(Math.Max(Math.Abs(a), Math.Abs(b)), Math.Max(Math.Abs(c), Math.Abs(d)));
    }

    [InDocument]
    public struct Vector2 : IComparable<Vector2>, IEquatable<Vector2>
    {
        public double X;
        public double Y;

        public Vector2(double s) { X = s; Y = s; }
        public Vector2(Vector3 s) { X = s.X; Y = s.Y; }
        public Vector2(FVector2 vec) { X = vec.X; Y = vec.Y; }
        public Vector2(double x, double y) { X = x; Y = y; }
        public Vector2() { X = 0; Y = 0; }

        // texture-coordinate names of the same components
        public double U { get => X; set => X = value; }
        public double V { get => Y; set => Y = value; }
        public double Length => Magnitude.Of(X, Y);

        public double Dot(Vector2 rhs) => X * rhs.X + Y * rhs.Y;
        public bool Equals(Vector2 rhs) => X == rhs.X && Y == rhs.Y;
        public double Cross(Vector2 v) => X * v.Y - Y * v.X;

        public Vector2 Normalize()
        {
            double x = X, y = Y, z = 0, w = 0;
            return Magnitude.Normalize(ref x, ref y, ref z, ref w) ? new Vector2(x, y) : this;
        }

        public int CompareTo(Vector2 other)
        {
            int c = X.CompareTo(other.X);
            return c != 0 ? c : Y.CompareTo(other.Y);
        }

        public static Vector2 operator -(Vector2 a, Vector2 b) => new Vector2(a.X - b.X, a.Y - b.Y);
        public static Vector2 operator +(Vector2 a, Vector2 b) => new Vector2(a.X + b.X, a.Y + b.Y);
        public static Vector2 operator *(Vector2 a, double s) => new Vector2(a.X * s, a.Y * s);

        public override bool Equals(object obj) => obj is Vector2 v && Equals(v);
        public override int GetHashCode() => HashCode.Combine(X, Y);
        public override string ToString() => Text.Of(X, Y);
    }

    [InDocument]
    public struct Vector3 : IComparable<Vector3>, IEquatable<Vector3>
    {
        public double X;
        public double Y;
        public double Z;

        public Vector3(double x, double y, double z) { X = x; Y = y; Z = z; }
        public Vector3(FVector3 vec) { X = vec.X; Y = vec.Y; Z = vec.Z; }
        public Vector3(double v) { X = v; Y = v; Z = v; }
        public Vector3(Vector4 vec4) { X = vec4.X; Y = vec4.Y; Z = vec4.Z; }
        public Vector3() { X = 0; Y = 0; Z = 0; }

        public static Vector3 Zero => new Vector3(0, 0, 0);
        public static Vector3 One => new Vector3(1, 1, 1);
        public static Vector3 UnitX => new Vector3(1, 0, 0);
        public static Vector3 UnitY => new Vector3(0, 1, 0);
        public static Vector3 UnitZ => new Vector3(0, 0, 1);

        public double Length2 => X * X + Y * Y + Z * Z;
        public double Length => Magnitude.Of(X, Y, Z);

        public double this[int index]
        {
            get => index switch
            {
                0 => X, 1 => Y, 2 => Z,
                _ => throw new ArgumentOutOfRangeException(nameof(index)),
            };
            set
            {
                switch (index)
                {
                    case 0: X = value; break;
                    case 1: Y = value; break;
                    case 2: Z = value; break;
                    default: throw new ArgumentOutOfRangeException(nameof(index));
                }
            }
        }

        /// <summary>The angle to dir in [0, pi]; signed by the side of up when up is given.</summary>
        public double AngleBetween(Vector3 dir, Vector3 up)
        {
            double angle = AngleBetween(dir);
            return Scaled().Cross(dir.Scaled()).Dot(up.Scaled()) < 0 ? -angle : angle;
        }

        // atan2 keeps its precision near 0 and pi, where acos of the cosine loses half the digits
        public double AngleBetween(Vector3 dir)
        {
            Vector3 a = Scaled(), b = dir.Scaled();
            if (a.Length == 0 || b.Length == 0) return 0;
            return Math.Atan2(a.Cross(b).Length, a.Dot(b));
        }

        // the same direction with its largest component in [1, 2) (see Magnitude)
        private Vector3 Scaled()
        {
            double x = X, y = Y, z = Z, w = 0;
            Magnitude.Scale(ref x, ref y, ref z, ref w);
            return new Vector3(x, y, z);
        }

        public double Dot(Vector3 rhs) => X * rhs.X + Y * rhs.Y + Z * rhs.Z;

        public Vector3 Normalize()
        {
            double x = X, y = Y, z = Z, w = 0;
            return Magnitude.Normalize(ref x, ref y, ref z, ref w) ? new Vector3(x, y, z) : this;
        }

        public Vector3 Sin() => new Vector3(Math.Sin(X), Math.Sin(Y), Math.Sin(Z));
        public Vector3 Cos() => new Vector3(Math.Cos(X), Math.Cos(Y), Math.Cos(Z));

        public Vector3 Cross(Vector3 rhs) =>
            new Vector3(Y * rhs.Z - Z * rhs.Y, Z * rhs.X - X * rhs.Z, X * rhs.Y - Y * rhs.X);

        public void Set(double newX, double newY, double newZ) { X = newX; Y = newY; Z = newZ; }

        public int CompareTo(Vector3 other)
        {
            int c = X.CompareTo(other.X);
            if (c == 0) c = Y.CompareTo(other.Y);
            return c != 0 ? c : Z.CompareTo(other.Z);
        }

        public static Vector3 operator +(Vector3 a, Vector3 b) => new Vector3(a.X + b.X, a.Y + b.Y, a.Z + b.Z);
        public static Vector3 operator -(Vector3 a, Vector3 b) => new Vector3(a.X - b.X, a.Y - b.Y, a.Z - b.Z);
        public static Vector3 operator *(Vector3 a, double s) => new Vector3(a.X * s, a.Y * s, a.Z * s);
        public static Vector3 Min(Vector3 a, Vector3 b) => new Vector3(Math.Min(a.X, b.X), Math.Min(a.Y, b.Y), Math.Min(a.Z, b.Z));
        public static Vector3 Max(Vector3 a, Vector3 b) => new Vector3(Math.Max(a.X, b.X), Math.Max(a.Y, b.Y), Math.Max(a.Z, b.Z));

        public bool Equals(Vector3 other) => X == other.X && Y == other.Y && Z == other.Z;
        public override bool Equals(object obj) => obj is Vector3 v && Equals(v);
        public override int GetHashCode() => HashCode.Combine(X, Y, Z);
        public override string ToString() => Text.Of(X, Y, Z);
    }

    [InDocument]
    public struct Vector4 : IComparable<Vector4>, IEquatable<Vector4>
    {
        public double X;
        public double Y;
        public double Z;
        public double W;

        public Vector4(Vector3 vec, double w) { X = vec.X; Y = vec.Y; Z = vec.Z; W = w; }
        public Vector4(Vector3 vec) : this(vec, 1.0) { }
        public Vector4(FVector4 vec) { X = vec.X; Y = vec.Y; Z = vec.Z; W = vec.W; }
        public Vector4(double x, double y, double z) : this(x, y, z, 1.0) { }
        public Vector4(double x, double y, double z, double w) { X = x; Y = y; Z = z; W = w; }
        public Vector4() { X = 0; Y = 0; Z = 0; W = 0; }

        public void Set(double newX, double newY, double newZ) { X = newX; Y = newY; Z = newZ; }
        public void Set(double newX, double newY, double newZ, double newW) { X = newX; Y = newY; Z = newZ; W = newW; }

        public int CompareTo(Vector4 other)
        {
            int c = X.CompareTo(other.X);
            if (c == 0) c = Y.CompareTo(other.Y);
            if (c == 0) c = Z.CompareTo(other.Z);
            return c != 0 ? c : W.CompareTo(other.W);
        }

        public bool Equals(Vector4 other) => X == other.X && Y == other.Y && Z == other.Z && W == other.W;
        public override bool Equals(object obj) => obj is Vector4 v && Equals(v);
        public override int GetHashCode() => HashCode.Combine(X, Y, Z, W);
        public override string ToString() => Text.Of(X, Y, Z, W);
    }

    [InDocument]
    public struct FVector2 : IEquatable<FVector2>
    {
        public float X;
        public float Y;

        public FVector2(float x, float y) { X = x; Y = y; }
        public FVector2(Vector2 vec) { X = (float)vec.X; Y = (float)vec.Y; }
        public FVector2() { X = 0; Y = 0; }

        public bool Equals(FVector2 rhs) => X == rhs.X && Y == rhs.Y;
        public override bool Equals(object obj) => obj is FVector2 v && Equals(v);
        public override int GetHashCode() => HashCode.Combine(X, Y);
        public override string ToString() => Text.Of(X, Y);
    }

    [InDocument]
    public struct FVector3 : IEquatable<FVector3>
    {
        public float X;
        public float Y;
        public float Z;

        public FVector3(float x, float y, float z) { X = x; Y = y; Z = z; }
        public FVector3(Vector3 vec) { X = (float)vec.X; Y = (float)vec.Y; Z = (float)vec.Z; }
        public FVector3(Vector4 vec) { X = (float)vec.X; Y = (float)vec.Y; Z = (float)vec.Z; }
        public FVector3() { X = 0; Y = 0; Z = 0; }

        public static FVector3 Zero => new FVector3(0f, 0f, 0f);
        public static FVector3 One => new FVector3(1f, 1f, 1f);

        public FVector3 Normalize()
        {
            float length = MathF.Sqrt(X * X + Y * Y + Z * Z);
            return length == 0f ? this : new FVector3(X / length, Y / length, Z / length);
        }

        public FVector3 Cross(FVector3 rhs) =>
            new FVector3(Y * rhs.Z - Z * rhs.Y, Z * rhs.X - X * rhs.Z, X * rhs.Y - Y * rhs.X);

        public bool Equals(FVector3 other) => X == other.X && Y == other.Y && Z == other.Z;
        public override bool Equals(object obj) => obj is FVector3 v && Equals(v);
        public override int GetHashCode() => HashCode.Combine(X, Y, Z);
        public override string ToString() => Text.Of(X, Y, Z);
    }

    [InDocument]
    public struct FVector4 : IEquatable<FVector4>
    {
        public float X;
        public float Y;
        public float Z;
        public float W;

        public FVector4(float x, float y, float z, float w) { X = x; Y = y; Z = z; W = w; }
        public FVector4(float x, float y, float z) : this(x, y, z, 1f) { }
        public FVector4(Vector4 vec) { X = (float)vec.X; Y = (float)vec.Y; Z = (float)vec.Z; W = (float)vec.W; }
        public FVector4(Vector3 vec) : this(vec, 1f) { }
        public FVector4(Vector3 vec, float w) { X = (float)vec.X; Y = (float)vec.Y; Z = (float)vec.Z; W = w; }
        public FVector4() { X = 0; Y = 0; Z = 0; W = 0; }

        public bool Equals(FVector4 other) => X == other.X && Y == other.Y && Z == other.Z && W == other.W;
        public override bool Equals(object obj) => obj is FVector4 v && Equals(v);
        public override int GetHashCode() => HashCode.Combine(X, Y, Z, W);
        public override string ToString() => Text.Of(X, Y, Z, W);
    }

    [InDocument]
    public struct Rect : IEquatable<Rect>
    {
        public int X;
        public int Y;
        public int Width;
        public int Height;

        public Rect(int x, int y, int width, int height) { X = x; Y = y; Width = width; Height = height; }
        public Rect() { X = 0; Y = 0; Width = 0; Height = 0; }

        public int Left => X;
        public int Right => X + Width;
        public int Top => Y;
        public int Bottom => Y + Height;

        public bool Contains(int x, int y) => x >= Left && x < Right && y >= Top && y < Bottom;

        public bool Equals(Rect other) => X == other.X && Y == other.Y && Width == other.Width && Height == other.Height;
        public override bool Equals(object obj) => obj is Rect r && Equals(r);
        public override int GetHashCode() => HashCode.Combine(X, Y, Width, Height);
        public override string ToString() => Text.Of(X, Y, Width, Height);
    }

    /// <summary>An area given relative to an absolute frame: a scale of the frame plus an offset.</summary>
    [InDocument]
    public struct RelativeRectangle : IEquatable<RelativeRectangle>
    {
        public float ScaleX;
        public float ScaleY;
        public float ScaleWidth;
        public float ScaleHeight;
        public int OffsetX;
        public int OffsetY;
        public int OffsetWidth;
        public int OffsetHeight;

        public RelativeRectangle(int left, int top, int width, int height)
        {
            ScaleX = ScaleY = ScaleWidth = ScaleHeight = 0f;
            OffsetX = left;
            OffsetY = top;
            OffsetWidth = width;
            OffsetHeight = height;
        }

        public RelativeRectangle() : this(0, 0, 0, 0) { }

        public static RelativeRectangle FromScale(float scaleX, float scaleY, float scaleWidth, float scaleHeight) =>
            new RelativeRectangle { ScaleX = scaleX, ScaleY = scaleY, ScaleWidth = scaleWidth, ScaleHeight = scaleHeight };

        public Rect ToAbsolute(int left, int top, int width, int height) =>
            new Rect(left + (int)(ScaleX * width) + OffsetX, top + (int)(ScaleY * height) + OffsetY,
                     (int)(ScaleWidth * width) + OffsetWidth, (int)(ScaleHeight * height) + OffsetHeight);

        public bool Equals(RelativeRectangle o) =>
            ScaleX == o.ScaleX && ScaleY == o.ScaleY && ScaleWidth == o.ScaleWidth && ScaleHeight == o.ScaleHeight &&
            OffsetX == o.OffsetX && OffsetY == o.OffsetY && OffsetWidth == o.OffsetWidth && OffsetHeight == o.OffsetHeight;
        public override bool Equals(object obj) => obj is RelativeRectangle r && Equals(r);
        public override int GetHashCode() =>
            HashCode.Combine(ScaleX, ScaleY, ScaleWidth, ScaleHeight, OffsetX, OffsetY, OffsetWidth, OffsetHeight);
        public override string ToString() =>
            Text.Of(ScaleX, ScaleY, ScaleWidth, ScaleHeight, OffsetX, OffsetY, OffsetWidth, OffsetHeight);
    }
}
