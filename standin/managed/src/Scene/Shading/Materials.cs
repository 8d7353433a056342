namespace Zorvik.Orbyte.Shading
{
    /// <summary>The base of the materials; its members are wrapped later.</summary>
    public class Material : Z3DObject
    {
        public Material()
        {
        }

        public Material(string name)
            : base(name)
        {
        }
    }

    /// <summary>A texture slot of a material: its name and texture; wrapped later.</summary>
    public class TextureSlot
    {
        public TextureSlot()
        {
        }

        public string SlotName { get; set; }
    }

    /// <summary>One way to render a shader material; its members are wrapped later.</summary>
    public class ShaderTechnique
    {
        public ShaderTechnique()
        {
        }

        public string Description { get; set; }
    }
}
