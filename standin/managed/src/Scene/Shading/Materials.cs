using System;
using System.Collections;
using System.Collections.Generic;
using Zorvik.Orbyte.Utilities;

namespace Zorvik.Orbyte.Shading
{
    /// <summary>
    /// The base of the materials: textures live in named slots, kept in the order they
    /// were first assigned; iterating a material gives one slot per assigned texture.
    /// Any slot name may be used; the standard ones are the Map* names. Assigning null
    /// empties a slot.
    /// </summary>
    [InDocument]
    public class Material : MaterialMembers, IEnumerable<TextureSlot>
    {
        public Material()
        {
        }

        public Material(string name)
            : base(name)
        {
        }

        public static new string MapSpecular => "Specular";
        public static new string MapDiffuse => "Diffuse";
        public static new string MapEmissive => "Emissive";
        public static new string MapAmbient => "Ambient";
        public static new string MapNormal => "Normal";

        private readonly List<TextureSlot> _slots = new List<TextureSlot>();

        [InDocument]
        internal IList<TextureSlot> Slots => _slots;

        public override TextureBase GetTexture(string slot_name)
        {
            if (slot_name == null) throw new ArgumentNullException(nameof(slot_name));
            foreach (TextureSlot slot in _slots)
                if (slot.SlotName == slot_name) return slot.Texture;
            return null;
        }

        public override void SetTexture(string slot_name, TextureBase texture)
        {
            if (slot_name == null) throw new ArgumentNullException(nameof(slot_name));
            int at = _slots.FindIndex(s => s.SlotName == slot_name);
            if (texture == null)
            {
                if (at >= 0) _slots.RemoveAt(at);
            }
            else if (at >= 0)
            {
                _slots[at].Texture = texture;
            }
            else
            {
                _slots.Add(new TextureSlot { SlotName = slot_name, Texture = texture });
            }
        }

        /// <summary>Each iteration hands out slots of its own: changing one does not change the material.</summary>
        public IEnumerator<TextureSlot> GetEnumerator()
        {
            foreach (TextureSlot slot in _slots.ToArray())
                yield return new TextureSlot { SlotName = slot.SlotName, Texture = slot.Texture };
        }

        IEnumerator IEnumerable.GetEnumerator() => GetEnumerator();

        /// <summary>The same slots and name on another material (the textures are shared, not copied).</summary>
        internal void CopySlotsTo(Material other)
        {
            foreach (TextureSlot slot in _slots) other.SetTexture(slot.SlotName, slot.Texture);
        }
    }

    /// <summary>A texture slot of a material: its name and texture.</summary>
    [InDocument]
    public class TextureSlot
    {
        public TextureSlot()
        {
        }

        public string SlotName { get; set; }

        public TextureBase Texture { get; set; }
    }

    /// <summary>Diffuse shading: no highlight. Every colour starts black but the diffuse one, white.</summary>
    [InDocument]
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
        public Vector3 DiffuseColor { get; set; } = new Vector3(1.0, 1.0, 1.0);
        public Vector3 TransparentColor { get; set; }
        public double Transparency { get; set; }
    }

    /// <summary>Lambert shading plus a specular highlight and a reflection.</summary>
    [InDocument]
    public class PhongMaterial : LambertMaterial
    {
        public PhongMaterial()
        {
        }

        public PhongMaterial(string name)
            : base(name)
        {
        }

        public Vector3 SpecularColor { get; set; } = new Vector3(1.0, 1.0, 1.0);
        public double SpecularFactor { get; set; }
        public double Shininess { get; set; }
        public Vector3 ReflectionColor { get; set; }
        public double ReflectionFactor { get; set; }
    }

    /// <summary>
    /// The metallic-roughness model. Its texture properties are slots of the material:
    /// the normal, specular and emissive textures are the standard slots, the albedo,
    /// occlusion and metallic-roughness textures the slots AlbedoSlot, OcclusionSlot and
    /// MetallicRoughnessSlot, so get_texture and iteration see them too.
    /// </summary>
    [InDocument]
    public class PbrMaterial : PbrMaterialMembers
    {
        public const string AlbedoSlot = "Albedo";
        public const string OcclusionSlot = "Occlusion";
        public const string MetallicRoughnessSlot = "MetallicRoughness";

        public PbrMaterial()
        {
        }

        public PbrMaterial(Vector3 albedo)
        {
            Albedo = albedo;
        }

        /// <summary>
        /// A new metallic-roughness material from any material, with the same name and
        /// texture slots. From a Lambert or Phong material: the albedo is the diffuse
        /// colour, the diffuse texture becomes the albedo texture, the emissive colour and
        /// transparency carry over, metallic is 0, and the roughness comes from the Phong
        /// shininess s as sqrt(2 / (s + 2)) (1 for a Lambert material or s at most 0). From a
        /// specular-glossiness material: the albedo is the diffuse colour (and texture), the
        /// roughness 1 - glossiness, metallic 0. From a metallic-roughness material: a copy.
        /// Any other material keeps only its name and slots.
        /// </summary>
        public static new PbrMaterial FromMaterial(Material material)
        {
            if (material == null) throw new ArgumentNullException(nameof(material));
            var made = new PbrMaterial { Name = material.Name };
            material.CopySlotsTo(made);
            switch (material)
            {
                case LambertMaterial lambert:
                    made.Albedo = lambert.DiffuseColor;
                    made.EmissiveColor = lambert.EmissiveColor;
                    made.Transparency = lambert.Transparency;
                    made.MetallicFactor = 0.0;
                    made.RoughnessFactor = lambert is PhongMaterial phong && phong.Shininess > 0.0
                        ? Math.Sqrt(2.0 / (phong.Shininess + 2.0))
                        : 1.0;
                    made.AlbedoTexture = material.GetTexture(MapDiffuse);
                    made.SetTexture(MapDiffuse, null);
                    break;
                case PbrSpecularMaterial specular:
                    made.Albedo = specular.Diffuse;
                    made.EmissiveColor = specular.EmissiveColor;
                    made.Transparency = specular.Transparency;
                    made.MetallicFactor = 0.0;
                    made.RoughnessFactor = Math.Clamp(1.0 - specular.GlossinessFactor, 0.0, 1.0);
                    made.AlbedoTexture = specular.DiffuseTexture;
                    made.SetTexture(MapDiffuse, null);
                    break;
                case PbrMaterial pbr:
                    made.Albedo = pbr.Albedo;
                    made.EmissiveColor = pbr.EmissiveColor;
                    made.Transparency = pbr.Transparency;
                    made.MetallicFactor = pbr.MetallicFactor;
                    made.RoughnessFactor = pbr.RoughnessFactor;
                    made.OcclusionFactor = pbr.OcclusionFactor;
                    break;
            }
            return made;
        }

        public override double Transparency { get; set; }
        public override TextureBase NormalTexture { get => GetTexture(MapNormal); set => SetTexture(MapNormal, value); }
        public override TextureBase SpecularTexture { get => GetTexture(MapSpecular); set => SetTexture(MapSpecular, value); }
        public override TextureBase AlbedoTexture { get => GetTexture(AlbedoSlot); set => SetTexture(AlbedoSlot, value); }
        public override Vector3 Albedo { get; set; } = new Vector3(1.0, 1.0, 1.0);
        public override TextureBase OcclusionTexture { get => GetTexture(OcclusionSlot); set => SetTexture(OcclusionSlot, value); }
        public override double OcclusionFactor { get; set; } = 1.0;
        public override double MetallicFactor { get; set; } = 1.0;
        public override double RoughnessFactor { get; set; } = 1.0;
        public override TextureBase MetallicRoughness
        {
            get => GetTexture(MetallicRoughnessSlot);
            set => SetTexture(MetallicRoughnessSlot, value);
        }
        public override TextureBase EmissiveTexture { get => GetTexture(MapEmissive); set => SetTexture(MapEmissive, value); }
        public override Vector3 EmissiveColor { get; set; }
    }

    /// <summary>
    /// The specular-glossiness model; its texture properties are the slots MapNormal,
    /// MapSpecularGlossiness, MapDiffuse and MapEmissive.
    /// </summary>
    [InDocument]
    public class PbrSpecularMaterial : PbrSpecularMaterialMembers
    {
        public PbrSpecularMaterial()
        {
        }

        public static new string MapSpecularGlossiness => "SpecularGlossiness";

        public override double Transparency { get; set; }
        public override TextureBase NormalTexture { get => GetTexture(MapNormal); set => SetTexture(MapNormal, value); }
        public override TextureBase SpecularGlossinessTexture
        {
            get => GetTexture(MapSpecularGlossiness);
            set => SetTexture(MapSpecularGlossiness, value);
        }
        public override double GlossinessFactor { get; set; } = 1.0;
        public override Vector3 Specular { get; set; } = new Vector3(1.0, 1.0, 1.0);
        public override TextureBase DiffuseTexture { get => GetTexture(MapDiffuse); set => SetTexture(MapDiffuse, value); }
        public override Vector3 Diffuse { get; set; } = new Vector3(1.0, 1.0, 1.0);
        public override TextureBase EmissiveTexture { get => GetTexture(MapEmissive); set => SetTexture(MapEmissive, value); }
        public override Vector3 EmissiveColor { get; set; }
    }

    /// <summary>A material drawn by shader programs: its techniques, in order of preference.</summary>
    [InDocument]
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

    /// <summary>One way to draw a shader material, with the bindings of material properties to shader parameters.</summary>
    [InDocument]
    public class ShaderTechnique : ShaderTechniqueMembers
    {
        private byte[] _shaderContent;
        private readonly List<KeyValuePair<string, string>> _bindings = new List<KeyValuePair<string, string>>();

        public ShaderTechnique()
        {
        }

        /// <summary>Binds a material property to a shader parameter; binding the property again replaces its parameter.</summary>
        public override void AddBinding(string property, string shader_parameter)
        {
            if (property == null) throw new ArgumentNullException(nameof(property));
            if (shader_parameter == null) throw new ArgumentNullException(nameof(shader_parameter));
            int at = _bindings.FindIndex(b => b.Key == property);
            var binding = new KeyValuePair<string, string>(property, shader_parameter);
            if (at >= 0) _bindings[at] = binding;
            else _bindings.Add(binding);
        }

        /// <summary>The bindings, property to shader parameter, in the order they were added.</summary>
        [NotInDocument]
        public IReadOnlyList<KeyValuePair<string, string>> Bindings => _bindings;

        /// <summary>The bindings as the scene document carries them: each property, then its shader parameter.</summary>
        [InDocument]
        internal string[] BindingPairs
        {
            get
            {
                var pairs = new List<string>();
                foreach (KeyValuePair<string, string> binding in _bindings)
                {
                    pairs.Add(binding.Key);
                    pairs.Add(binding.Value);
                }
                return pairs.ToArray();
            }
            set
            {
                if (value == null || value.Length % 2 != 0)
                    throw new ArgumentException("the bindings come as pairs of a property and a shader parameter");
                _bindings.Clear();
                for (int i = 0; i < value.Length; i += 2) AddBinding(value[i], value[i + 1]);
            }
        }

        public override string Description { get; set; }
        public override string ShaderLanguage { get; set; }
        public override string ShaderVersion { get; set; }
        public override string ShaderFile { get; set; }

        /// <summary>The technique keeps a copy: changing the array given or read changes nothing here.</summary>
        public override byte[] ShaderContent
        {
            get => (byte[])_shaderContent?.Clone();
            set => _shaderContent = (byte[])value?.Clone();
        }

        public override string ShaderEntry { get; set; }
        public override string RenderAPI { get; set; }
        public override string RenderAPIVersion { get; set; }
    }
}
