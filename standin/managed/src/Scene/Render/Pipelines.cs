using System;

namespace Zorvik.Orbyte.Render
{
    public interface IPipeline : IDisposable
    {
    }

    // Beginning an update stays with the generated base.
    public interface IDescriptorSet : IDescriptorSetMembers, IDisposable
    {
    }

    public sealed class Pipeline : IPipeline
    {
        public Pipeline()
        {
        }

        public void Dispose()
        {
        }
    }

    public sealed class DescriptorSet : IDescriptorSet
    {
        public DescriptorSet()
        {
        }

        public void Dispose()
        {
        }
    }

    // Binding buffers and textures stays with the generated base.
    public class DescriptorSetUpdater : DescriptorSetUpdaterMembers, IDisposable
    {
        public DescriptorSetUpdater()
        {
        }

        public void Dispose()
        {
        }
    }

    // Writing and committing values stay with the generated base.
    public class PushConstant : PushConstantMembers
    {
        public PushConstant()
        {
        }
    }

    /// <summary>A resource the renderer owns.</summary>
    public class RenderResource : IDisposable
    {
        public RenderResource()
        {
        }

        public void Dispose()
        {
        }
    }

    /// <summary>A compiled shader program.</summary>
    public class ShaderProgram : IDisposable
    {
        public ShaderProgram()
        {
        }

        public void Dispose()
        {
        }
    }
}
