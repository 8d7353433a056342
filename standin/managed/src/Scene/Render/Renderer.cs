using System;
using System.Collections.Generic;
using Zorvik.Orbyte.Entities;
using Zorvik.Orbyte.Shading;
using Zorvik.Orbyte.Utilities;

namespace Zorvik.Orbyte.Render
{
    /// <summary>
    /// The renderer: keeps what it is configured with; clearing its cache, looking up
    /// post-processing effects and rendering are not built yet.
    /// </summary>
    public class Renderer : RendererMembers, IDisposable
    {
        public Renderer()
        {
        }

        public static new Renderer CreateRenderer() => new Renderer();

        public override RendererVariableManager Variables { get; } = new RendererVariableManager();

        public override RenderFactory RenderFactory { get; } = new RenderFactory();

        public override List<string> AssetDirectories { get; } = new List<string>();

        public override IList<PostProcessing> PostProcessings { get; } = new List<PostProcessing>();

        public override PresetShaders PresetShaders { get; set; }

        public override bool EnableShadows { get; set; }

        public override Node Node { get; set; }

        public override Frustum Frustum { get; set; }

        public override Material Material { get; set; }

        // a renderer that is not rendering is idle
        public override RenderStage RenderStage => RenderStage.Idle;

        public bool Disposed { get; private set; }

        public void Dispose() => Disposed = true;
    }

    /// <summary>The factory of a renderer's resources; it creates none yet.</summary>
    public class RenderFactory : RenderFactoryMembers
    {
        public RenderFactory()
        {
        }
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
    /// The renderer's variables: those set from outside are kept; those the renderer
    /// derives while it renders (time, combined matrices, viewport) are not built yet.
    /// </summary>
    public class RendererVariableManager : RendererVariableManagerMembers
    {
        public RendererVariableManager()
        {
        }

        public override FVector3 ShadowCaster { get; set; }

        public override ITextureUnit Shadowmap { get; set; }

        public override FMatrix4 MatrixLightSpace { get; set; }

        public override FMatrix4 MatrixProjection { get; set; }

        public override FMatrix4 MatrixView { get; set; }

        public override FVector3 CameraPosition { get; set; }

        public override float DepthBias { get; set; }
    }
}
