using System;
using Zorvik.Orbyte.Utilities;

namespace Zorvik.Orbyte.Render
{
    /// <summary>
    /// The fixed-function settings of a pipeline, as plain data. Two states compare by
    /// their settings in declaration order (so that draws sort by state); a missing
    /// state sorts first.
    /// </summary>
    public class RenderState : RenderStateMembers, IDisposable
    {
        public RenderState()
        {
        }

        public override bool Blend { get; set; }
        public override FVector4 BlendColor { get; set; }
        public override BlendFactor SourceBlendFactor { get; set; } = BlendFactor.One;
        public override BlendFactor DestinationBlendFactor { get; set; } = BlendFactor.Zero;
        public override bool CullFace { get; set; }
        public override CullFaceMode CullFaceMode { get; set; } = CullFaceMode.Back;
        public override FrontFace FrontFace { get; set; } = FrontFace.CounterClockwise;
        public override bool DepthTest { get; set; }
        public override bool DepthMask { get; set; }
        public override CompareFunction DepthFunction { get; set; } = CompareFunction.Less;
        public override bool StencilTest { get; set; }
        public override int StencilReference { get; set; }
        public override uint StencilMask { get; set; } = uint.MaxValue;
        public override StencilState StencilFrontFace { get; } = new StencilState();
        public override StencilState StencilBackFace { get; } = new StencilState();
        public override bool ScissorTest { get; set; }
        public override PolygonMode PolygonMode { get; set; } = PolygonMode.Fill;

        public override int CompareTo(RenderState other)
        {
            if (other == null) return 1;
            if (ReferenceEquals(other, this)) return 0;
            object[] mine = Settings(), theirs = other.Settings();
            for (int i = 0; i < mine.Length; i++)
            {
                int order = ((IComparable)mine[i]).CompareTo(theirs[i]);
                if (order != 0) return Math.Sign(order);
            }
            return 0;
        }

        private object[] Settings() => new object[]
        {
            Blend, BlendColor.X, BlendColor.Y, BlendColor.Z, BlendColor.W, SourceBlendFactor, DestinationBlendFactor,
            CullFace, CullFaceMode, FrontFace, DepthTest, DepthMask, DepthFunction, StencilTest, StencilReference,
            StencilMask, StencilFrontFace.Compare, StencilFrontFace.FailAction, StencilFrontFace.DepthFailAction,
            StencilFrontFace.PassAction, StencilBackFace.Compare, StencilBackFace.FailAction,
            StencilBackFace.DepthFailAction, StencilBackFace.PassAction, ScissorTest, PolygonMode,
        };

        public void Dispose()
        {
        }
    }

    /// <summary>The stencil test of one face side of a render state.</summary>
    public class StencilState
    {
        public StencilState()
        {
        }

        public CompareFunction Compare { get; set; } = CompareFunction.Always;
        public StencilAction FailAction { get; set; }
        public StencilAction DepthFailAction { get; set; }
        public StencilAction PassAction { get; set; }
    }
}
