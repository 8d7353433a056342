using System;
using Zorvik.Orbyte.Utilities;
using System.Collections.Generic;

namespace Zorvik.Orbyte.Render
{
    // Creating viewports stays with the generated base.
    public interface IRenderTarget : IRenderTargetMembers, IDisposable
    {
    }

    public interface IRenderTexture : IRenderTextureMembers, IRenderTarget
    {
    }

    public interface IRenderWindow : IRenderTarget
    {
    }

    /// <summary>The stand-in's render texture: its size, viewports and targets are plain data.</summary>
    public sealed class RenderTexture : IRenderTexture
    {
        public RenderTexture()
        {
        }

        public Vector2 Size { get; set; }

        public IList<Viewport> Viewports { get; } = new List<Viewport>();

        public IList<ITextureUnit> Targets { get; } = new List<ITextureUnit>();

        public ITextureUnit DepthTexture { get; set; }

        public void Dispose()
        {
        }
    }

    public sealed class RenderWindow : IRenderWindow
    {
        public RenderWindow()
        {
        }

        public Vector2 Size { get; set; }

        public IList<Viewport> Viewports { get; } = new List<Viewport>();

        public void Dispose()
        {
        }
    }

    // Its frustum, area, colour and target stay with the generated base.
    public class Viewport : ViewportMembers
    {
        public Viewport()
        {
        }

        public override bool Enabled { get; set; } = true;

        public override int ZOrder { get; set; }

        public override float DepthClear { get; set; } = 1.0f;
    }
}
