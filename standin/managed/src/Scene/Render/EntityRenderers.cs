namespace Zorvik.Orbyte.Render
{
    // Rendering stays with the generated base; the key and features are kept.
    public class EntityRenderer : EntityRendererMembers
    {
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
