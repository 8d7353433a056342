using System;
using System.Collections.Generic;
using Zorvik.Orbyte.Entities;
using Zorvik.Orbyte.Shading;
using Zorvik.Orbyte.Utilities;

namespace Zorvik.Orbyte.Render
{
    /// <summary>
    /// What the software rasteriser draws of a node tree, shared by Scene.Render and
    /// Renderer.Render:
    /// - every entity that turns into a mesh (meshes, triangle meshes, primitives, solids,
    ///   NURBS surfaces, boolean operators, any IMeshConvertible) under a visible node, not excluded, placed
    ///   by its node's global transform (geometric transform included); curves, profiles,
    ///   point clouds, cameras and lights have no faces and draw nothing;
    /// - in the diffuse colour of its node's first material: the diffuse colour of a
    ///   Lambert or Phong material, the albedo of a metallic-roughness material, the
    ///   diffuse colour of a specular-glossiness material, DefaultDiffuse without one
    ///   (or for a material of another kind); textures are not sampled;
    /// - lit by the lights under the same tree that cast light: a directional light
    ///   travels along the direction it is aimed by under its node (below), the other kinds
    ///   shine from their node's global position in every direction (no cone, no falloff);
    ///   each brings its colour times its intensity. A tree without lights is lit by a
    ///   white light along the view direction, so a bare scene still shows its shapes.
    /// A camera looks from its node's global position (the origin while it hangs under no
    /// node) as its rotation mode says (Frustum): in FixedTarget at its target node or look-at
    /// point, in FixedDirection (and in FixedTarget without either) along its direction turned
    /// by its node's global rotation; its up vector (turned alike when the direction is) is
    /// kept upwards, another axis when that is parallel to the view. A directional light is
    /// aimed by the same rule under each node it hangs under.
    /// </summary>
    public static class SceneRasterizer
    {
        /// <summary>The colour of a mesh without a material of a known kind.</summary>
        public static readonly Vector3 DefaultDiffuse = new Vector3(0.8, 0.8, 0.8);

        /// <summary>The image size Scene.Render gives a file when the call names none.</summary>
        public const int DefaultWidth = 1024, DefaultHeight = 768;

        /// <summary>Draws the tree under the root seen through the camera into a new image of the given size.</summary>
        public static SoftwareRasterizer Render(Node root, Camera camera, int width, int height, Vector3 background)
        {
            if (camera == null) throw new ArgumentNullException(nameof(camera));
            var image = new SoftwareRasterizer(width, height) { Background = background };
            Aim(image, camera);
            Draw(image, root);
            return image;
        }

        /// <summary>Sets the image's view and projection from the camera (the image gives the aspect ratio).</summary>
        public static void Aim(SoftwareRasterizer image, Camera camera)
        {
            (Vector3 eye, Vector3 forward, Vector3 up) = camera.Aim();
            if (!(forward.Length > 0) || double.IsInfinity(forward.Length))
                throw new InvalidOperationException("the camera '" + camera.Name + "' has no direction to look along");
            image.View = SoftwareRasterizer.LookAt(eye, eye + forward, UpFor(forward, up));
            double aspect = (double)image.Width / image.Height;
            double near = camera.NearPlane, far = camera.FarPlane;
            if (camera.ProjectionType == ProjectionType.Orthographic)
            {
                if (!(far > near)) throw new ArgumentException("the camera's far plane (" + far + ") must lie beyond its near plane (" + near + ")");
                if (!(camera.OrthoHeight > 0) || double.IsInfinity(camera.OrthoHeight))
                    throw new ArgumentException("the camera's orthographic height must be positive, not " + camera.OrthoHeight);
                image.Projection = SoftwareRasterizer.Orthographic(camera.OrthoHeight * aspect, camera.OrthoHeight, near, far);
                return;
            }
            if (!(near > 0 && far > near))
                throw new ArgumentException("a perspective camera needs 0 < near plane < far plane, not " + near + " and " + far);
            double fieldOfViewY = VerticalFieldOfView(camera, aspect);
            if (!(fieldOfViewY > 0 && fieldOfViewY < 180))
                throw new ArgumentException("the camera's field of view must lie between 0 and 180 degrees, not " + fieldOfViewY);
            image.Projection = SoftwareRasterizer.Perspective(fieldOfViewY, aspect, near, far);
        }

        /// <summary>
        /// The vertical field of view in degrees: field_of_view_x (horizontal) for the
        /// horizontal aperture mode, field_of_view_y for the vertical one, field_of_view
        /// (taken as vertical) otherwise.
        /// </summary>
        public static double VerticalFieldOfView(Camera camera, double aspect)
        {
            switch (camera.ApertureMode)
            {
                case ApertureMode.Horizontal:
                    double half = Math.Tan(camera.FieldOfViewX * Math.PI / 360) / aspect;
                    return Math.Atan(half) * 360 / Math.PI;
                case ApertureMode.Vertical:
                    return camera.FieldOfViewY;
                default:
                    return camera.FieldOfView;
            }
        }

        private static Vector3 UpFor(Vector3 forward, Vector3 up)
        {
            Vector3 f = forward.Normalize();
            foreach (Vector3 candidate in new[] { up, Vector3.UnitY, Vector3.UnitZ, Vector3.UnitX })
            {
                double length = candidate.Length;
                if (length > 0 && !double.IsInfinity(length) && Math.Abs(f.Dot(candidate) / length) < 0.999999) return candidate;
            }
            return Vector3.UnitY;
        }

        /// <summary>Clears the image, adds the tree's lights (or the view light) and draws its faces.</summary>
        public static void Draw(SoftwareRasterizer image, Node root)
        {
            image.Clear();
            var items = Collect(root);
            var globals = new GlobalMatrices();
            image.Lights.Clear();
            foreach ((Node node, Light light) in items.lights) image.Lights.Add(RasterLightOf(node, light, globals));
            if (image.Lights.Count == 0)
            {
                // the light travels along the view direction (the view's -Z axis)
                Matrix4 eye = image.View.Inverse();
                image.Lights.Add(RasterLight.Directional(new Vector3(-eye.m20, -eye.m21, -eye.m22), new Vector3(1, 1, 1)));
            }
            foreach ((Node node, Entity entity) in items.shapes)
            {
                Mesh mesh = MeshOf(entity);
                if (mesh == null) continue;
                Matrix4 world = globals.WithGeometric(node);
                Vector3 diffuse = DiffuseOf(node.Material);
                var corners = new Vector3[mesh.ControlPoints.Count];
                for (int i = 0; i < corners.Length; i++)
                {
                    Vector4 p = mesh.ControlPoints[i];
                    corners[i] = world.TransformPoint(new Vector3(p.X, p.Y, p.Z));
                }
                List<int> triangles = Triangulation.PointTriangles(mesh);
                for (int i = 0; i + 2 < triangles.Count; i += 3)
                    image.DrawTriangle(corners[triangles[i]], corners[triangles[i + 1]], corners[triangles[i + 2]], diffuse);
            }
        }

        /// <summary>The diffuse colour the rasteriser gives faces of the material.</summary>
        public static Vector3 DiffuseOf(Material material) => material switch
        {
            LambertMaterial lambert => lambert.DiffuseColor,
            PbrMaterial pbr => pbr.Albedo,
            PbrSpecularMaterial specular => specular.Diffuse,
            _ => DefaultDiffuse,
        };

        private static RasterLight RasterLightOf(Node node, Light light, GlobalMatrices globals)
        {
            Vector3 color = light.Color * light.Intensity;
            // a light under several nodes shines from, and is turned by, each of them
            (Vector3 position, Vector3 direction, _) = light.AimUnder(globals.Of(node));
            if (light.LightType != LightType.Directional) return RasterLight.Point(position, color);
            return RasterLight.Directional(direction, color);
        }

        private static Mesh MeshOf(Entity entity) => BooleanOperator.TryMeshOf(entity);

        // the visible nodes under the root (the root included), depth first, with their
        // entities that are not excluded: the lights that cast light, and the rest
        private static (List<(Node, Light)> lights, List<(Node, Entity)> shapes) Collect(Node root)
        {
            var lights = new List<(Node, Light)>();
            var shapes = new List<(Node, Entity)>();
            if (root == null) return (lights, shapes);
            var pending = new Stack<Node>();
            var seen = new HashSet<Node>(ReferenceEqualityComparer.Instance);
            pending.Push(root);
            while (pending.Count > 0)
            {
                Node node = pending.Pop();
                if (node == null || !node.Visible || !seen.Add(node)) continue;
                foreach (Entity entity in node.Entities)
                {
                    if (entity == null || entity.Excluded) continue;
                    if (entity is Light light)
                    {
                        if (light.CastLight) lights.Add((node, light));
                    }
                    else
                    {
                        shapes.Add((node, entity));
                    }
                }
                for (int i = node.ChildCount - 1; i >= 0; i--) pending.Push(node.ChildAt(i));
            }
            return (lights, shapes);
        }

        /// <summary>The image as a new RGBA texture (8 bits a channel, first row at the top).</summary>
        public static TextureData ToTextureData(SoftwareRasterizer image) =>
            new TextureData(image.Width, image.Height, image.Width * 4, 4, PixelFormat.R8G8B8A8, image.Pixels);

        /// <summary>Writes the image into the texture's pixels, converted to the texture's format.</summary>
        public static void Fill(TextureData bitmap, SoftwareRasterizer image)
        {
            using PixelMapping mapping = bitmap.MapPixels(new Rect(0, 0, image.Width, image.Height), PixelMapMode.WriteOnly, PixelFormat.R8G8B8A8);
            byte[] data = mapping.Data;
            int row = image.Width * 4;
            for (int y = 0; y < image.Height; y++) System.Buffer.BlockCopy(image.Pixels, y * row, data, y * mapping.Stride, row);
        }
    }
}
