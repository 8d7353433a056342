using System.Collections.Generic;
using Zorvik.Orbyte.Entities;

namespace Zorvik.Orbyte.Profiles
{
    public class Profile : Entity
    {
        protected Profile()
        {
        }
    }

    // The extent of a shape stays with the generated bases.
    public class ParameterizedProfile : ParameterizedProfileMembers
    {
        protected ParameterizedProfile()
        {
        }
    }

    public class ArbitraryProfile : Profile
    {
        public ArbitraryProfile()
        {
        }

        public ArbitraryProfile(Curve curve)
        {
            Curve = curve;
        }

        public Curve Curve { get; set; }
        public List<Curve> Holes { get; } = new List<Curve>();
    }

    public class CenterLineProfile : Profile
    {
        public CenterLineProfile(Curve curve, double thickness)
        {
            Curve = curve;
            Thickness = thickness;
        }

        public double Thickness { get; set; }
        public Curve Curve { get; set; }
    }

    public class MirroredProfile : Profile
    {
        public MirroredProfile(Profile baseProfile)
        {
            BaseProfile = baseProfile;
        }

        public Profile BaseProfile { get; }
    }

    public class Text : Profile
    {
        public Text()
        {
        }

        public string Content { get; set; }
        public FontFile Font { get; set; }
        public float FontSize { get; set; }
    }

    // Reading font files and bytes stays with the generated base; the public constructor serves
    // the stand-in's own callers (Python has none).
    public class FontFile : FontFileMembers
    {
        public FontFile()
        {
        }
    }
}
