using System;
using System.Collections.Generic;
using System.Globalization;
using Zorvik.Orbyte.Utilities;

namespace Zorvik.Orbyte.Render
{
    /// <summary>A light of the software rasteriser: parallel rays, or rays from a point.</summary>
    public sealed class RasterLight
    {
        private RasterLight(bool point, Vector3 vector, Vector3 color)
        {
            IsPoint = point;
            Vector = vector;
            Color = color;
        }

        /// <summary>Parallel light travelling along `direction` (world space).</summary>
        public static RasterLight Directional(Vector3 direction, Vector3 color) => new RasterLight(false, direction, color);

        /// <summary>Light from `position` (world space), without falloff.</summary>
        public static RasterLight Point(Vector3 position, Vector3 color) => new RasterLight(true, position, color);

        public bool IsPoint { get; }

        /// <summary>The direction of a directional light, the position of a point light.</summary>
        public Vector3 Vector { get; }

        /// <summary>Colour times intensity, each channel usually 0 to 1.</summary>
        public Vector3 Color { get; }
    }

    /// <summary>
    /// A small software rasteriser over plain data: world-space triangles, each with one
    /// diffuse colour, seen through a view and a projection matrix (row vectors, as
    /// Matrix4 composes them: clip = world * View * Projection, OpenGL clip conventions),
    /// with a depth buffer and flat shading. The image is RGBA, 8 bits a channel, the
    /// first row at the top.
    /// </summary>
    public sealed class SoftwareRasterizer
    {
        /// <summary>
        /// What is kept in front of the eye beyond the near plane, as a share of the largest w of
        /// a triangle's corners: a near plane closer than rounding of the other corners' w would
        /// leave its clipped corners at a w of either sign. What lies nearer than this projects
        /// a million million times its distance off the view axis, outside any image.
        /// </summary>
        private const double EyeMargin = 1e-12;

        /// <summary>The smallest near plane of a perspective, as a share of its far plane (see Perspective).</summary>
        public const double NearestShare = 1.0 / (1L << 50);

        /// <summary>The most pixels an image may have, rendered or read from a file (ImageLimits).</summary>
        internal const int MaxPixels = ImageLimits.MaxPixels;

        public SoftwareRasterizer(int width, int height)
        {
            if (width <= 0 || height <= 0 || (long)width * height > MaxPixels)
                throw new ArgumentOutOfRangeException(nameof(width), "an image is 1 to 2^26 pixels, not " + width + " x " + height);
            Width = width;
            Height = height;
            Pixels = new byte[width * height * 4];
            Depth = new float[width * height];
            Clear();
        }

        public int Width { get; }

        public int Height { get; }

        /// <summary>The world-to-view transform.</summary>
        public Matrix4 View { get; set; } = Matrix4.Identity;

        /// <summary>The view-to-clip transform (see Perspective and Orthographic).</summary>
        public Matrix4 Projection { get; set; } = Matrix4.Identity;

        /// <summary>The colour where nothing is drawn, channels 0 to 1.</summary>
        public Vector3 Background { get; set; }

        /// <summary>The light every face receives whatever its direction, channels 0 to 1.</summary>
        public Vector3 Ambient { get; set; }

        public IList<RasterLight> Lights { get; } = new List<RasterLight>();

        /// <summary>RGBA bytes, row after row from the top.</summary>
        public byte[] Pixels { get; }

        /// <summary>The depth of each pixel, 0 (near plane) to 1 (far plane); 1 where nothing is drawn.</summary>
        public float[] Depth { get; }

        /// <summary>Triangles drawn since the last clear that left at least one pixel.</summary>
        public int TrianglesDrawn { get; private set; }

        /// <summary>Fills the image with the background colour and the depth buffer with the far plane.</summary>
        public void Clear()
        {
            byte r = Channel(Background.X), g = Channel(Background.Y), b = Channel(Background.Z);
            for (int i = 0; i < Pixels.Length; i += 4)
            {
                Pixels[i] = r;
                Pixels[i + 1] = g;
                Pixels[i + 2] = b;
                Pixels[i + 3] = 255;
            }
            Array.Fill(Depth, 1f);
            TrianglesDrawn = 0;
        }

        /// <summary>A perspective projection: vertical field of view in degrees, width over height, near and far distances.</summary>
        public static Matrix4 Perspective(double fieldOfViewY, double aspect, double near, double far)
        {
            if (!(fieldOfViewY > 0 && fieldOfViewY < 180)) throw new ArgumentOutOfRangeException(nameof(fieldOfViewY));
            if (!(aspect > 0)) throw new ArgumentOutOfRangeException(nameof(aspect));
            if (!(near > 0 && far > near)) throw new ArgumentOutOfRangeException(nameof(near), "0 < near < far");
            // the depth of a point d away is about 1 - near / d: with a smaller share every depth
            // rounds to the far plane's, and nothing is drawn
            if (near < far * NearestShare)
                throw new ArgumentOutOfRangeException(nameof(near), "a near plane below 2^-50 of the far plane leaves no depth between them ("
                                                      + near.ToString("R", CultureInfo.InvariantCulture) + " and "
                                                      + far.ToString("R", CultureInfo.InvariantCulture) + ")");
            double f = 1 / Math.Tan(fieldOfViewY * Math.PI / 360);
            return new Matrix4(f / aspect, 0, 0, 0,
                               0, f, 0, 0,
                               0, 0, (far + near) / (near - far), -1,
                               0, 0, 2 * far * near / (near - far), 0);
        }

        /// <summary>An orthographic projection of a view-space box `width` by `height` around the view axis.</summary>
        public static Matrix4 Orthographic(double width, double height, double near, double far)
        {
            if (!(width > 0 && height > 0)) throw new ArgumentOutOfRangeException(nameof(width));
            if (!(far > near)) throw new ArgumentOutOfRangeException(nameof(near), "near < far");
            return new Matrix4(2 / width, 0, 0, 0,
                               0, 2 / height, 0, 0,
                               0, 0, -2 / (far - near), 0,
                               0, 0, -(far + near) / (far - near), 1);
        }

        /// <summary>The view transform of an eye at `eye` looking at `target`, `up` upwards (the view looks along -Z).</summary>
        public static Matrix4 LookAt(Vector3 eye, Vector3 target, Vector3 up)
        {
            Vector3 z = Normalized(Sub(eye, target));
            Vector3 x = Normalized(Cross(up, z));
            Vector3 y = Cross(z, x);
            if (z.Length2 == 0 || x.Length2 == 0) throw new ArgumentException("the eye, target and up vector span no view");
            return new Matrix4(x.X, y.X, z.X, 0,
                               x.Y, y.Y, z.Y, 0,
                               x.Z, y.Z, z.Z, 0,
                               -x.Dot(eye), -y.Dot(eye), -z.Dot(eye), 1);
        }

        /// <summary>Draws one triangle (world space) of the diffuse colour, flat shaded.</summary>
        public void DrawTriangle(Vector3 a, Vector3 b, Vector3 c, Vector3 diffuse)
        {
            // a triangle without area (or with a corner not finite) covers nothing
            Zorvik.Tesmar.Interop.PendingSignals.Work();
            double area = Cross(Sub(b, a), Sub(c, a)).Length;
            if (!(area > 0) || double.IsInfinity(area)) return;
            Matrix4 viewProjection = View.Concatenate(Projection);
            var polygon = new List<(double x, double y, double z, double w)>(4)
            {
                ToClip(a, viewProjection), ToClip(b, viewProjection), ToClip(c, viewProjection),
            };
            double margin = EyeMargin * Math.Max(Math.Abs(polygon[0].w), Math.Max(Math.Abs(polygon[1].w), Math.Abs(polygon[2].w)));
            polygon = Clip(Clip(polygon, p => p.z + p.w), p => p.w - margin);
            if (polygon.Count < 3 || polygon.Exists(p => !(p.w > 0))) return;
            byte[] color = Shade(a, b, c, diffuse);
            var screen = new (double x, double y, double z)[polygon.Count];
            for (int i = 0; i < polygon.Count; i++)
            {
                var p = polygon[i];
                screen[i] = ((p.x / p.w + 1) * 0.5 * Width, (1 - p.y / p.w) * 0.5 * Height, (p.z / p.w + 1) * 0.5);
            }
            bool any = false;
            for (int i = 1; i + 1 < screen.Length; i++) any |= Fill(screen[0], screen[i], screen[i + 1], color);
            if (any) TrianglesDrawn++;
        }

        /// <summary>The colour of the pixel at (x, y) as (r, g, b, a).</summary>
        public (byte r, byte g, byte b, byte a) PixelAt(int x, int y)
        {
            if (x < 0 || y < 0 || x >= Width || y >= Height) throw new ArgumentOutOfRangeException(nameof(x));
            int i = (y * Width + x) * 4;
            return (Pixels[i], Pixels[i + 1], Pixels[i + 2], Pixels[i + 3]);
        }

        private static (double x, double y, double z, double w) ToClip(Vector3 p, Matrix4 m) =>
            (p.X * m.m00 + p.Y * m.m10 + p.Z * m.m20 + m.m30,
             p.X * m.m01 + p.Y * m.m11 + p.Z * m.m21 + m.m31,
             p.X * m.m02 + p.Y * m.m12 + p.Z * m.m22 + m.m32,
             p.X * m.m03 + p.Y * m.m13 + p.Z * m.m23 + m.m33);

        // What lies on the kept side of a plane (distance >= 0): in front of the near plane
        // (z >= -w), and then in front of the eye by the margin; the other planes are left to
        // the pixel loop, which draws only inside the image and the depth range.
        private static List<(double x, double y, double z, double w)> Clip(List<(double x, double y, double z, double w)> polygon,
                                                                           Func<(double x, double y, double z, double w), double> distance)
        {
            var result = new List<(double x, double y, double z, double w)>(polygon.Count + 1);
            for (int i = 0; i < polygon.Count; i++)
            {
                var p = polygon[i];
                var q = polygon[(i + 1) % polygon.Count];
                double dp = distance(p), dq = distance(q);
                if (dp >= 0) result.Add(p);
                if ((dp >= 0) != (dq >= 0))
                {
                    double t = dp / (dp - dq);
                    result.Add((p.x + (q.x - p.x) * t, p.y + (q.y - p.y) * t, p.z + (q.z - p.z) * t, p.w + (q.w - p.w) * t));
                }
            }
            return result;
        }

        private byte[] Shade(Vector3 a, Vector3 b, Vector3 c, Vector3 diffuse)
        {
            Vector3 normal = Normalized(Cross(Sub(b, a), Sub(c, a)));
            var centre = new Vector3((a.X + b.X + c.X) / 3, (a.Y + b.Y + c.Y) / 3, (a.Z + b.Z + c.Z) / 3);
            // both sides of a face are lit: the normal is the one that faces the viewer
            if (normal.Dot(TowardsViewer(centre)) < 0) normal = new Vector3(-normal.X, -normal.Y, -normal.Z);
            double r = Ambient.X, g = Ambient.Y, bl = Ambient.Z;
            foreach (RasterLight light in Lights)
            {
                Vector3 towards = light.IsPoint ? Normalized(Sub(light.Vector, centre))
                                                : Normalized(new Vector3(-light.Vector.X, -light.Vector.Y, -light.Vector.Z));
                double lambert = Math.Max(0, normal.Dot(towards));
                r += light.Color.X * lambert;
                g += light.Color.Y * lambert;
                bl += light.Color.Z * lambert;
            }
            return new[] { Channel(diffuse.X * r), Channel(diffuse.Y * g), Channel(diffuse.Z * bl), (byte)255 };
        }

        private Vector3 TowardsViewer(Vector3 point)
        {
            Matrix4 inverse = View.Inverse();
            bool perspective = Projection.m23 != 0 || Projection.m33 == 0;
            if (!perspective) return new Vector3(inverse.m20, inverse.m21, inverse.m22);  // the view's +Z axis
            return Sub(new Vector3(inverse.m30, inverse.m31, inverse.m32), point);
        }

        private bool Fill((double x, double y, double z) p0, (double x, double y, double z) p1, (double x, double y, double z) p2, byte[] color)
        {
            double area = Edge(p0.x, p0.y, p1.x, p1.y, p2.x, p2.y);
            if (area == 0 || double.IsNaN(area)) return false;
            int minX = Math.Max(0, (int)Math.Floor(Math.Min(p0.x, Math.Min(p1.x, p2.x))));
            int maxX = Math.Min(Width - 1, (int)Math.Ceiling(Math.Max(p0.x, Math.Max(p1.x, p2.x))));
            int minY = Math.Max(0, (int)Math.Floor(Math.Min(p0.y, Math.Min(p1.y, p2.y))));
            int maxY = Math.Min(Height - 1, (int)Math.Ceiling(Math.Max(p0.y, Math.Max(p1.y, p2.y))));
            bool any = false;
            for (int y = minY; y <= maxY; y++)
            {
                // a pixel is a small part of a unit of work between two checks for signals
                Zorvik.Tesmar.Interop.PendingSignals.Work(1 + (maxX - minX) / 16);
                double py = y + 0.5;
                for (int x = minX; x <= maxX; x++)
                {
                    double px = x + 0.5;
                    double w0 = Edge(p1.x, p1.y, p2.x, p2.y, px, py) / area;
                    double w1 = Edge(p2.x, p2.y, p0.x, p0.y, px, py) / area;
                    double w2 = 1 - w0 - w1;
                    if (w0 < 0 || w1 < 0 || w2 < 0) continue;
                    double z = w0 * p0.z + w1 * p1.z + w2 * p2.z;
                    if (z < 0 || z > 1) continue;
                    int index = y * Width + x;
                    if (z >= Depth[index]) continue;
                    Depth[index] = (float)z;
                    System.Buffer.BlockCopy(color, 0, Pixels, index * 4, 4);
                    any = true;
                }
            }
            return any;
        }

        private static double Edge(double ax, double ay, double bx, double by, double px, double py) =>
            (bx - ax) * (py - ay) - (by - ay) * (px - ax);

        internal static byte Channel(double value) =>
            double.IsNaN(value) ? (byte)0 : (byte)Math.Round(Math.Clamp(value, 0, 1) * 255, MidpointRounding.AwayFromZero);

        private static Vector3 Sub(Vector3 a, Vector3 b) => new Vector3(a.X - b.X, a.Y - b.Y, a.Z - b.Z);

        private static Vector3 Cross(Vector3 a, Vector3 b) =>
            new Vector3(a.Y * b.Z - a.Z * b.Y, a.Z * b.X - a.X * b.Z, a.X * b.Y - a.Y * b.X);

        private static Vector3 Normalized(Vector3 v)
        {
            double length = v.Length;
            return length == 0 ? v : new Vector3(v.X / length, v.Y / length, v.Z / length);
        }
    }
}
