using System;
using System.Collections.Generic;
using Zorvik.Orbyte.Entities;
using Zorvik.Orbyte.Utilities;

namespace Zorvik.Orbyte.Render
{
    /// <summary>
    /// Renders the entities of one kind (its key). Its stages are recorded in the order
    /// they ran ("initialize", "frame_begin", "prepare_render_queue box", ...), which is
    /// also its string form after the key and the features' byte. Preparing the queue adds one opaque entry per
    /// entity, whose resource is the entity itself; rendering an entry binds the pipeline,
    /// the entity's vertex and index buffers and a descriptor set, pushes the node's world
    /// matrix to the vertex stage and draws the indices (everything, when it has none).
    /// The queue and command list may be the managed side's own or Python implementations.
    /// </summary>
    public class EntityRenderer : EntityRendererMembers
    {
        private readonly List<string> _stages = new List<string>();
        private readonly Dictionary<object, (VertexBuffer vertices, IndexBuffer indices)> _cache =
            new Dictionary<object, (VertexBuffer, IndexBuffer)>(ReferenceEqualityComparer.Instance);
        private Pipeline _pipeline;
        private DescriptorSet _descriptorSet;

        public EntityRenderer(string key, EntityRendererFeatures features)
        {
            Key = key;
            Features = features;
        }

        public EntityRenderer(string key)
            : this(key, EntityRendererFeatures.Default)
        {
        }

        public string Key { get; }

        public EntityRendererFeatures Features { get; }

        public IReadOnlyList<string> Stages => _stages;

        public Renderer Renderer { get; private set; }

        public bool Disposed { get; private set; }

        public override void Initialize(Renderer renderer)
        {
            Live();
            Renderer = renderer ?? throw new ArgumentNullException(nameof(renderer));
            _pipeline = null;
            _descriptorSet = null;
            _stages.Add("initialize");
        }

        public override void ResetSceneCache()
        {
            Live();
            _cache.Clear();
            _stages.Add("reset_scene_cache");
        }

        public override void FrameBegin(Renderer renderer, IRenderQueue render_queue)
        {
            try
            {
                Live();
                _stages.Add("frame_begin");
            }
            finally
            {
                RenderProxies.Release(render_queue);
            }
        }

        public override void FrameEnd(Renderer renderer, IRenderQueue render_queue)
        {
            try
            {
                Live();
                _stages.Add("frame_end");
            }
            finally
            {
                RenderProxies.Release(render_queue);
            }
        }

        public override void PrepareRenderQueue(Renderer renderer, IRenderQueue queue, Node node, Entity entity)
        {
            try
            {
                Prepare(queue, entity);
            }
            finally
            {
                RenderProxies.Release(queue);
            }
        }

        public override void RenderEntity(Renderer renderer, ICommandList command_list, Node node, object renderable_resource, int sub_entity)
        {
            try
            {
                Draw(command_list, node, node == null ? Matrix4.Identity : node.EvaluateGlobalTransform(true), renderable_resource, sub_entity);
            }
            finally
            {
                RenderProxies.Release(command_list);
            }
        }

        public override void Dispose()
        {
            if (Disposed) return;
            _stages.Add("dispose");
            _cache.Clear();
            Disposed = true;
        }

        internal void Prepare(IRenderQueue queue, Entity entity)
        {
            Live();
            if (queue == null) throw new ArgumentNullException(nameof(queue));
            _stages.Add("prepare_render_queue " + (entity == null ? "none" : entity.Name));
            queue.Add(RenderQueueGroupId.Opaque, Pipeline(), entity, 0);
        }

        internal void Draw(ICommandList commands, Node node, Matrix4 world, object resource, int subEntity)
        {
            Live();
            if (commands == null) throw new ArgumentNullException(nameof(commands));
            if (subEntity < 0) throw new ArgumentOutOfRangeException(nameof(subEntity), "a sub-entity index is not negative");
            _stages.Add("render_entity " + Describe(resource) + " " + subEntity);
            (VertexBuffer vertices, IndexBuffer indices) = Buffers(resource);
            commands.BindPipeline(Pipeline());
            commands.BindVertexBuffer(vertices);
            commands.BindIndexBuffer(indices);
            commands.BindDescriptorSet(_descriptorSet ??= new DescriptorSet());
            new PushConstant().Write(new FMatrix4(world)).Push(ShaderStage.VertexShader, commands);
            if (indices.Count > 0) commands.DrawIndex(0, indices.Count);
            else commands.Draw();
        }

        private Pipeline Pipeline() => _pipeline ??= new Pipeline(null, new RenderState(), null, DrawOperation.Triangles);

        // a mesh resource gives its corners and triangles (its polygons cut as everywhere else), cached per resource
        private (VertexBuffer, IndexBuffer) Buffers(object resource)
        {
            if (resource != null && _cache.TryGetValue(resource, out var cached)) return cached;
            var vertices = new VertexBuffer();
            var indices = new IndexBuffer();
            if (resource is Mesh mesh)
            {
                var corners = new List<float>();
                foreach (Vector4 p in mesh.ControlPoints)
                {
                    corners.Add((float)p.X);
                    corners.Add((float)p.Y);
                    corners.Add((float)p.Z);
                }
                vertices.LoadData(corners.ToArray());
                indices.LoadData(Triangulation.PointTriangles(mesh).ToArray());
            }
            else if (resource is TriMesh triangles)
            {
                indices.LoadData(triangles);
            }
            if (resource != null) _cache[resource] = (vertices, indices);
            return (vertices, indices);
        }

        private static string Describe(object resource) =>
            resource == null ? "none" : resource is INamedObject named ? named.Name ?? "" : resource.ToString();

        private void Live()
        {
            if (Disposed) throw new ObjectDisposedException(nameof(EntityRenderer), "the entity renderer '" + Key + "' is disposed");
        }

        public override string ToString() => Key + " (" + (byte)Features + "): " + string.Join(", ", _stages);
    }

    /// <summary>Names the kind of entity an entity renderer renders.</summary>
    public class EntityRendererKey
    {
        public EntityRendererKey(string name)
        {
            Name = name;
        }

        public string Name { get; }

        public override string ToString() => Name ?? "";
    }
}
