using System;
using System.Collections.Generic;
using Zorvik.Orbyte.Entities;
using Zorvik.Orbyte.Utilities;

namespace Zorvik.Orbyte.Render
{
    public interface IRenderTarget : IRenderTargetMembers, IDisposable
    {
    }

    public interface IRenderTexture : IRenderTextureMembers, IRenderTarget
    {
    }

    public interface IRenderWindow : IRenderTarget
    {
    }

    /// <summary>
    /// What the stand-in's render targets share: a size in pixels and viewports made over
    /// cameras (the whole target, black, unless told otherwise).
    /// </summary>
    public abstract class RenderTarget : IDisposable
    {
        private Vector2 _size;

        protected RenderTarget(int width, int height)
        {
            _size = new Vector2(width, height);
        }

        public Vector2 Size
        {
            get => _size;
            set
            {
                if (!(value.X >= 0 && value.Y >= 0 && value.X <= int.MaxValue && value.Y <= int.MaxValue))
                    throw new ArgumentOutOfRangeException(nameof(value), "a render target's size is 0 or more pixels a side");
                _size = new Vector2(Math.Floor(value.X), Math.Floor(value.Y));
            }
        }

        public int Width => (int)_size.X;

        public int Height => (int)_size.Y;

        public IList<Viewport> Viewports { get; } = new List<Viewport>();

        public RenderParameters Parameters { get; protected set; }

        public Viewport CreateViewport(Camera camera, Vector3 background_color, RelativeRectangle rect)
        {
            var viewport = new Viewport((IRenderTarget)this)
            {
                Frustum = camera,
                BackgroundColor = background_color,
                Area = rect,
                ZOrder = Viewports.Count,
            };
            Viewports.Add(viewport);
            return viewport;
        }

        public Viewport CreateViewport(Camera camera, RelativeRectangle rect) => CreateViewport(camera, new Vector3(0, 0, 0), rect);

        public Viewport CreateViewport(Camera camera) => CreateViewport(camera, RelativeRectangle.FromScale(0, 0, 1, 1));

        public bool Disposed { get; private set; }

        public void Dispose() => Disposed = true;
    }

    /// <summary>The stand-in's render texture: colour targets of its size, a depth texture, the last frame's pixels.</summary>
    public sealed class RenderTexture : RenderTarget, IRenderTexture
    {
        public RenderTexture()
            : this(null, 0, 0, 0, TextureType.Texture2D)
        {
        }

        /// <summary>
        /// The most colour targets a render texture has: as many outputs as one pass of a
        /// common graphics device writes, and a bound on what a count asks to be made.
        /// </summary>
        public const int MaxTargets = 8;

        public RenderTexture(RenderParameters parameters, int targets, int width, int height, TextureType type)
            : base(width, height)
        {
            if (targets < 0 || targets > MaxTargets)
                throw new ArgumentOutOfRangeException(nameof(targets), "a render texture has 0 to " + MaxTargets + " targets, not " + targets);
            if (width < 0 || height < 0) throw new ArgumentOutOfRangeException(nameof(width), "a render texture's size is 0 or more pixels a side");
            Parameters = parameters;
            for (int i = 0; i < targets; i++)
                Targets.Add(type == TextureType.CubeMap ? new TextureCubemap(width, height) : new Texture2D(width, height));
            if (parameters != null && parameters.DepthBits > 0) DepthTexture = new Texture2D(width, height);
        }

        public IList<ITextureUnit> Targets { get; } = new List<ITextureUnit>();

        public ITextureUnit DepthTexture { get; set; }

        /// <summary>Takes a rendered frame: the RGBA pixels go to the first colour target.</summary>
        internal void Present(SoftwareRasterizer image)
        {
            if (Targets.Count > 0 && Targets[0] is TextureUnit target) target.SetPixels(image.Width, image.Height, image.Pixels);
        }
    }

    /// <summary>The stand-in's render window: a size and viewports (nothing is shown).</summary>
    public sealed class RenderWindow : RenderTarget, IRenderWindow
    {
        public RenderWindow()
            : this(null, null)
        {
        }

        public RenderWindow(RenderParameters parameters, WindowHandle handle)
            : base(0, 0)
        {
            Parameters = parameters;
            Handle = handle;
        }

        public WindowHandle Handle { get; }
    }

    /// <summary>A region of a render target that one camera renders into.</summary>
    public class Viewport : ViewportMembers
    {
        public Viewport()
        {
        }

        internal Viewport(IRenderTarget target)
        {
            RenderTarget = target;
        }

        public override Frustum Frustum { get; set; }

        public override bool Enabled { get; set; } = true;

        public override IRenderTarget RenderTarget { get; }

        public override RelativeRectangle Area { get; set; } = RelativeRectangle.FromScale(0, 0, 1, 1);

        public override int ZOrder { get; set; }

        public override Vector3 BackgroundColor { get; set; }

        public override float DepthClear { get; set; } = 1.0f;
    }
}
