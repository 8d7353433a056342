namespace Zorvik.Orbyte.Deformers
{
    public enum BoneLinkMode
    {
        Normalize = 0,
        Additive = 1,
        TotalOne = 2,
    }

    public class Deformer : Z3DObject
    {
        protected Deformer()
        {
        }

        protected Deformer(string name)
            : base(name)
        {
        }
    }

    public class SkinDeformer : Deformer
    {
        public SkinDeformer()
        {
        }

        public SkinDeformer(string name)
            : base(name)
        {
        }
    }

    public class MorphTargetDeformer : Deformer
    {
        public MorphTargetDeformer()
        {
        }

        public MorphTargetDeformer(string name)
            : base(name)
        {
        }
    }

    public class MorphTargetChannel : Z3DObject
    {
        public MorphTargetChannel()
        {
        }

        public MorphTargetChannel(string name)
            : base(name)
        {
        }
    }

    public class Bone : Z3DObject
    {
        public Bone()
        {
        }

        public Bone(string name)
            : base(name)
        {
        }
    }
}
