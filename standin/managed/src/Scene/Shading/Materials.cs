using System.Collections;
using System.Collections.Generic;
using Zorvik.Orbyte.Utilities;

namespace Zorvik.Orbyte.Shading
{
    /// <summary>The base of the materials; iterating a material gives its texture slots.</summary>
    public class Material : MaterialMembers, IEnumerable<TextureSlot>
    {
        public Material()
        {
        }

        public Material(string name)
            : base(name)
        {
        }

        /// <summary>The slots iteration hands out; none until textures are assigned by slot.</summary>
        protected List<TextureSlot> Slots { get; } = new List<TextureSlot>();

        public IEnumerator<TextureSlot> GetEnumerator() => Slots.GetEnumerator();

        IEnumerator IEnumerable.GetEnumerator() => GetEnumerator();
    }

    /// <summary>A texture slot of a material: its name and texture.</summary>
    public class TextureSlot
    {
        public TextureSlot()
        {
        }

        public string SlotName { get; set; }

        public TextureBase Texture { get; set; }
    }

    public class LambertMaterial : Material
    {
        public LambertMaterial()
        {
        }

        public LambertMaterial(string name)
            : base(name)
        {
        }

        public Vector3 EmissiveColor { get; set; }
        public Vector3 AmbientColor { get; set; }
        public Vector3 DiffuseColor { get; set; }
        public Vector3 TransparentColor { get; set; }
        public double Transparency { get; set; }
    }

    public class PhongMaterial : LambertMaterial
    {
        public PhongMaterial()
        {
        }

        public PhongMaterial(string name)
            : base(name)
        {
        }

        public Vector3 SpecularColor { get; set; }
        public double SpecularFactor { get; set; }
        public double Shininess { get; set; }
        public Vector3 ReflectionColor { get; set; }
        public double ReflectionFactor { get; set; }
    }

    // Converting another material stays with the generated base.
    public class PbrMaterial : PbrMaterialMembers
    {
        public PbrMaterial()
        {
        }

        public PbrMaterial(Vector3 albedo)
        {
            Albedo = albedo;
        }

        public override double Transparency { get; set; }
        public override TextureBase NormalTexture { get; set; }
        public override TextureBase SpecularTexture { get; set; }
        public override TextureBase AlbedoTexture { get; set; }
        public override Vector3 Albedo { get; set; }
        public override TextureBase OcclusionTexture { get; set; }
        public override double OcclusionFactor { get; set; }
        public override double MetallicFactor { get; set; }
        public override double RoughnessFactor { get; set; }
        public override TextureBase MetallicRoughness { get; set; }
        public override TextureBase EmissiveTexture { get; set; }
        public override Vector3 EmissiveColor { get; set; }
    }

    // The slot name of the specular-glossiness texture stays with the generated base.
    public class PbrSpecularMaterial : PbrSpecularMaterialMembers
    {
        public PbrSpecularMaterial()
        {
        }

        public override double Transparency { get; set; }
        public override TextureBase NormalTexture { get; set; }
        public override TextureBase SpecularGlossinessTexture { get; set; }
        public override double GlossinessFactor { get; set; }
        public override Vector3 Specular { get; set; }
        public override TextureBase DiffuseTexture { get; set; }
        public override Vector3 Diffuse { get; set; }
        public override TextureBase EmissiveTexture { get; set; }
        public override Vector3 EmissiveColor { get; set; }
    }

    public class ShaderMaterial : Material
    {
        public ShaderMaterial()
        {
        }

        public ShaderMaterial(string name)
            : base(name)
        {
        }

        public IList<ShaderTechnique> Techniques { get; } = new List<ShaderTechnique>();
    }

    // Binding material properties to shader parameters stays with the generated base.
    public class ShaderTechnique : ShaderTechniqueMembers
    {
        public ShaderTechnique()
        {
        }

        public override string Description { get; set; }
        public override string ShaderLanguage { get; set; }
        public override string ShaderVersion { get; set; }
        public override string ShaderFile { get; set; }
        public override byte[] ShaderContent { get; set; }
        public override string ShaderEntry { get; set; }
        public override string RenderAPI { get; set; }
        public override string RenderAPIVersion { get; set; }
    }
}
