using System;
using System.Collections.Generic;
using System.Diagnostics;
using Zorvik.Orbyte.Entities;
using Zorvik.Orbyte.Shading;
using Zorvik.Orbyte.Utilities;

namespace Zorvik.Orbyte.Render
{
    /// <summary>
    /// The renderer. Rendering a target runs one frame: every registered entity renderer
    /// begins the frame, prepares the render queue for each entity under the renderer's
    /// node that it renders (by the entity's key; the fallback renderer takes the others),
    /// renders each queued entry into the renderer's command list, and ends the frame;
    /// then the software rasteriser draws the meshes under the node in their materials'
    /// diffuse colours and lit by the lights under the node (see SceneRasterizer), each
    /// enabled viewport into its area over its background colour, seen through its camera
    /// (see Rasterize), into the first colour target of a render texture.
    /// </summary>
    public class Renderer : RendererMembers, IDisposable
    {
        private readonly List<EntityRenderer> _entityRenderers = new List<EntityRenderer>();

        public Renderer()
        {
            Variables = new RendererVariableManager();
        }

        public static new Renderer CreateRenderer() => new Renderer();

        public override RendererVariableManager Variables { get; }

        public override RenderFactory RenderFactory { get; } = new RenderFactory();

        public override List<string> AssetDirectories { get; } = new List<string>();

        public override IList<PostProcessing> PostProcessings { get; } = new List<PostProcessing>();

        public override ShaderSet ShaderSet { get; set; }

        public override PresetShaders PresetShaders { get; set; }

        public override bool EnableShadows { get; set; }

        public override IRenderTarget RenderTarget => _target;

        public override Node Node { get; set; }

        public override Frustum Frustum { get; set; }

        public override Material Material { get; set; }

        public override ShaderProgram Shader { get; set; }

        public override EntityRenderer FallbackEntityRenderer { get; set; }

        public override RenderStage RenderStage => _stage;

        public IReadOnlyList<EntityRenderer> EntityRenderers => _entityRenderers;

        /// <summary>The commands of the last frame, recorded by the renderer's own command list.</summary>
        public CommandList LastCommands { get; private set; } = new CommandList();

        /// <summary>The frame the software rasteriser drew last.</summary>
        public SoftwareRasterizer LastImage { get; private set; }

        public int FramesRendered { get; private set; }

        public bool Disposed { get; private set; }

        private RenderStage _stage = RenderStage.Idle;
        private IRenderTarget _target;

        public void Dispose() => Disposed = true;

        public override void ClearCache()
        {
            Live();
            foreach (EntityRenderer renderer in _entityRenderers) renderer.ResetSceneCache();
        }

        public override PostProcessing GetPostProcessing(string name)
        {
            if (name == null) return null;
            foreach (PostProcessing effect in PostProcessings)
                if (effect != null && effect.Name == name) return effect;
            return null;
        }

        /// <summary>Runs an effect into a render texture: the stand-in's effects pass their input through.</summary>
        public override void Execute(PostProcessing post_processing, IRenderTarget result)
        {
            Live();
            if (post_processing == null) throw new ArgumentNullException(nameof(post_processing));
            if (result == null) throw new ArgumentNullException(nameof(result));
            RenderStage before = _stage;
            _stage = RenderStage.PostProcessing;
            try
            {
                if (result is RenderTexture texture && post_processing.Input is TextureUnit input && texture.Targets.Count > 0 &&
                    texture.Targets[0] is TextureUnit output)
                    output.SetPixels(input.Width, input.Height, input.Pixels);
                _target = result;
            }
            finally
            {
                _stage = before;
            }
        }

        /// <summary>Registers an entity renderer (one per key: a later one replaces the earlier) and initialises it.</summary>
        public override void RegisterEntityRenderer(EntityRenderer renderer)
        {
            Live();
            if (renderer == null) throw new ArgumentNullException(nameof(renderer));
            _entityRenderers.RemoveAll(known => known.Key == renderer.Key);
            _entityRenderers.Add(renderer);
            renderer.Initialize(this);
        }

        public override void Render(IRenderTarget render_target)
        {
            Live();
            if (render_target == null) throw new ArgumentNullException(nameof(render_target));
            if (_stage != RenderStage.Idle) throw new InvalidOperationException("the renderer is already rendering");
            var target = render_target as RenderTarget
                         ?? throw new NotSupportedException("the stand-in renders into its own render targets only");
            _target = render_target;
            _stage = RenderStage.Scene;
            try
            {
                var queue = new RenderQueue();
                var commands = new CommandList();
                var frameRenderers = new List<EntityRenderer>(_entityRenderers);
                if (FallbackEntityRenderer != null && !frameRenderers.Contains(FallbackEntityRenderer)) frameRenderers.Add(FallbackEntityRenderer);
                foreach (EntityRenderer renderer in frameRenderers) renderer.FrameBegin(this, queue);
                var owners = new List<(EntityRenderer renderer, Node node)>();
                var globals = new GlobalMatrices();
                foreach ((Node node, Entity entity) in Walk(Node))
                {
                    EntityRenderer renderer = RendererOf(entity);
                    if (renderer == null) continue;
                    int before = queue.Entries.Count;
                    renderer.Prepare(queue, entity);
                    for (int i = before; i < queue.Entries.Count; i++) owners.Add((renderer, node));
                }
                for (int i = 0; i < queue.Entries.Count; i++)
                {
                    var entry = queue.Entries[i];
                    Matrix4 world = owners[i].node == null ? Matrix4.Identity : globals.WithGeometric(owners[i].node);
                    Variables.World = world;
                    owners[i].renderer.Draw(commands, owners[i].node, world, entry.resource, entry.subEntity);
                }
                Variables.World = Matrix4.Identity;
                foreach (EntityRenderer renderer in frameRenderers) renderer.FrameEnd(this, queue);
                LastCommands = commands;
                LastImage = Rasterize(target);
                if (target is RenderTexture texture) texture.Present(LastImage);
                FramesRendered++;
            }
            finally
            {
                _stage = RenderStage.Idle;
            }
        }

        private EntityRenderer RendererOf(Entity entity)
        {
            string key = entity?.GetEntityRendererKey()?.Name;
            if (key != null)
                foreach (EntityRenderer renderer in _entityRenderers)
                    if (renderer.Key == key) return renderer;
            return FallbackEntityRenderer;
        }

        // Each enabled viewport, in z order, draws into its area of the frame through its camera
        // (its frustum, else the renderer's) as Scene.Render would, and the variables are left
        // holding what it was drawn with; a viewport without a camera draws through the view and
        // projection the variables held when the frame began. Without an enabled viewport the
        // whole frame is drawn once, through the renderer's frustum or those variables.
        private SoftwareRasterizer Rasterize(RenderTarget target)
        {
            Variables.ViewportSizeValue = new FVector2(target.Width, target.Height);
            if (target.Width == 0 || target.Height == 0) return null;
            var frame = new SoftwareRasterizer(target.Width, target.Height);
            var given = (view: new Matrix4(Variables.MatrixView), projection: new Matrix4(Variables.MatrixProjection));
            var viewports = new List<Viewport>();
            foreach (Viewport viewport in target.Viewports)
                if (viewport != null && viewport.Enabled) viewports.Add(viewport);
            if (viewports.Count == 0)
            {
                Draw(frame, Frustum, given);
                return frame;
            }
            var zOrdered = new List<Viewport>(viewports);
            zOrdered.Sort((a, b) => a.ZOrder != b.ZOrder ? a.ZOrder.CompareTo(b.ZOrder) : viewports.IndexOf(a).CompareTo(viewports.IndexOf(b)));
            foreach (Viewport viewport in zOrdered)
            {
                Rect area = AreaOf(viewport, target);
                if (area.Width <= 0 || area.Height <= 0) continue;
                bool whole = area.Width == target.Width && area.Height == target.Height;
                SoftwareRasterizer image = whole ? frame : new SoftwareRasterizer(area.Width, area.Height);
                image.Background = viewport.BackgroundColor;
                Draw(image, viewport.Frustum ?? Frustum, given);
                if (!whole) Place(image, frame, area);
                Variables.ViewportSizeValue = new FVector2(area.Width, area.Height);
            }
            return frame;
        }

        private void Draw(SoftwareRasterizer image, Frustum frustum, (Matrix4 view, Matrix4 projection) given)
        {
            image.Ambient = new Vector3(Variables.WorldAmbient);
            if (frustum == null)
            {
                image.View = given.view;
                image.Projection = given.projection;
            }
            else
            {
                Camera camera = frustum as Camera ?? throw new InvalidOperationException(
                    "a viewport is drawn through a camera, and its frustum '" + frustum.Name + "' is a " + frustum.GetType().Name);
                SceneRasterizer.Aim(image, camera);
                Variables.MatrixView = new FMatrix4(image.View);
                Variables.MatrixProjection = new FMatrix4(image.Projection);
                Variables.CameraPosition = new FVector3(camera.Aim().eye);
            }
            SceneRasterizer.Draw(image, Node);
        }

        // the viewport's area in pixels, within the target
        private static Rect AreaOf(Viewport viewport, RenderTarget target)
        {
            Rect area = viewport.Area.ToAbsolute(0, 0, target.Width, target.Height);
            int left = Math.Max(0, area.Left), top = Math.Max(0, area.Top);
            int right = (int)Math.Min(target.Width, (long)area.Left + Math.Max(0, area.Width));
            int bottom = (int)Math.Min(target.Height, (long)area.Top + Math.Max(0, area.Height));
            return new Rect(left, top, Math.Max(0, right - left), Math.Max(0, bottom - top));
        }

        private static void Place(SoftwareRasterizer image, SoftwareRasterizer frame, Rect area)
        {
            int row = area.Width * 4;
            for (int y = 0; y < area.Height; y++)
                System.Buffer.BlockCopy(image.Pixels, y * row, frame.Pixels, ((area.Top + y) * frame.Width + area.Left) * 4, row);
        }

        /// <summary>The colour the rasteriser gives a mesh without a material of a known kind.</summary>
        public static readonly Vector3 DefaultDiffuse = SceneRasterizer.DefaultDiffuse;

        // every node under the root (the root included), depth first, with each of its entities
        private static IEnumerable<(Node, Entity)> Walk(Node root)
        {
            if (root == null) yield break;
            var pending = new Stack<Node>();
            var seen = new HashSet<Node>(ReferenceEqualityComparer.Instance);
            pending.Push(root);
            while (pending.Count > 0)
            {
                Node node = pending.Pop();
                if (!seen.Add(node)) continue;
                foreach (Entity entity in new List<Entity>(node.Entities)) yield return (node, entity);
                for (int i = node.ChildCount - 1; i >= 0; i--) pending.Push(node.ChildAt(i));
            }
        }

        private void Live()
        {
            if (Disposed) throw new ObjectDisposedException(nameof(Renderer));
        }
    }

    /// <summary>The factory of a renderer's resources: each keeps what it is made with.</summary>
    public class RenderFactory : RenderFactoryMembers
    {
        public RenderFactory()
        {
        }

        public override IRenderTexture CreateRenderTexture(RenderParameters parameters, int targets, int width, int height) =>
            new RenderTexture(parameters, targets, width, height, TextureType.Texture2D);

        public override IRenderTexture CreateRenderTexture(RenderParameters parameters, int width, int height) =>
            CreateRenderTexture(parameters, 1, width, height);

        public override IRenderTexture CreateCubeRenderTexture(RenderParameters parameters, int width, int height) =>
            new RenderTexture(parameters, 1, width, height, TextureType.CubeMap);

        public override ITextureUnit CreateTextureUnit(TextureType texture_type)
        {
            switch (texture_type)
            {
                case TextureType.Texture1D: return new Texture1D();
                case TextureType.Texture2D: return new Texture2D();
                case TextureType.CubeMap: return new TextureCubemap();
                case TextureType.Texture3D:
                case TextureType.Array2D: return new TextureUnit { Type = texture_type };
                default: throw new ArgumentOutOfRangeException(nameof(texture_type), "no texture type " + (int)texture_type);
            }
        }

        public override ITextureUnit CreateTextureUnit() => CreateTextureUnit(TextureType.Texture2D);

        public override IDescriptorSet CreateDescriptorSet(ShaderProgram shader) => new DescriptorSet(shader);

        public override IRenderWindow CreateRenderWindow(RenderParameters parameters, WindowHandle handle) => new RenderWindow(parameters, handle);

        public override IVertexBuffer CreateVertexBuffer(VertexDeclaration declaration) => new VertexBuffer(declaration);

        public override IIndexBuffer CreateIndexBuffer() => new IndexBuffer();

        public override ShaderProgram CreateShaderProgram(ShaderSource shader_source) =>
            new ShaderProgram(shader_source ?? throw new ArgumentNullException(nameof(shader_source)));

        public override IPipeline CreatePipeline(ShaderProgram shader, RenderState render_state, VertexDeclaration vertex_declaration,
                                                 DrawOperation draw_operation) =>
            new Pipeline(shader, render_state, vertex_declaration, draw_operation);

        public override IBuffer CreateUniformBuffer(int size) => new Buffer(size);
    }

    /// <summary>The settings of a render texture or window.</summary>
    public class RenderParameters
    {
        public RenderParameters(bool double_buffering, int color_bits, int depth_bits, int stencil_bits)
        {
            DoubleBuffering = double_buffering;
            ColorBits = color_bits;
            DepthBits = depth_bits;
            StencilBits = stencil_bits;
        }

        public bool DoubleBuffering { get; set; }

        public int ColorBits { get; set; }

        public int DepthBits { get; set; }

        public int StencilBits { get; set; }
    }

    /// <summary>An opaque handle of a native window.</summary>
    public class WindowHandle
    {
        public WindowHandle()
        {
        }
    }

    /// <summary>
    /// The renderer's variables: those set from outside are kept; the world matrix is the
    /// one of the entity being rendered (the identity between entities), and the combined
    /// matrices follow from the world, view and projection matrices.
    /// </summary>
    public class RendererVariableManager : RendererVariableManagerMembers
    {
        private readonly Stopwatch _clock = Stopwatch.StartNew();

        public RendererVariableManager()
        {
        }

        /// <summary>Seconds since the renderer was made.</summary>
        public override float WorldTime => (float)_clock.Elapsed.TotalSeconds;

        public override FVector3 ShadowCaster { get; set; }

        public override ITextureUnit Shadowmap { get; set; }

        public override FMatrix4 MatrixLightSpace { get; set; } = FMatrix4.Identity;

        public override FMatrix4 MatrixProjection { get; set; } = FMatrix4.Identity;

        public override FMatrix4 MatrixView { get; set; } = FMatrix4.Identity;

        public override FMatrix4 MatrixViewProjection => MatrixView.Concatenate(MatrixProjection);

        public override FMatrix4 MatrixWorld => new FMatrix4(World);

        public override FMatrix4 MatrixWorldViewProjection => new FMatrix4(World).Concatenate(MatrixViewProjection);

        // normals go through the inverse transpose of the world matrix
        public override FMatrix4 MatrixWorldNormal => new FMatrix4(World.Inverse().Transpose());

        public override FVector3 CameraPosition { get; set; }

        public override float DepthBias { get; set; }

        public override FVector2 ViewportSize => _viewportSize;

        public override FVector3 WorldAmbient => new FVector3(0f, 0f, 0f);

        internal Matrix4 World { get; set; } = Matrix4.Identity;

        private FVector2 _viewportSize;

        internal FVector2 ViewportSizeValue { set => _viewportSize = value; }
    }
}
