using System;
using System.Collections.Generic;
using Zorvik.Orbyte.Utilities;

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

        /// <summary>The geometry the deformer deforms; none until a geometry takes it.</summary>
        public Zorvik.Orbyte.Entities.Geometry Owner { get; internal set; }
    }

    /// <summary>Skins a geometry by its bones: each bone weighs the control points it moves.</summary>
    public class SkinDeformer : Deformer
    {
        public SkinDeformer()
        {
        }

        public SkinDeformer(string name)
            : base(name)
        {
        }

        public IList<Bone> Bones { get; } = new List<Bone>();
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

        public IList<MorphTargetChannel> Channels { get; } = new List<MorphTargetChannel>();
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

        /// <summary>The weight of a new channel, in percent.</summary>
        public static double DefaultWeight => 100.0;

        public double ChannelWeight { get; set; } = DefaultWeight;

        public IList<double> Weights { get; } = new List<double>();
    }

    /// <summary>
    /// A bone of a skin deformer: the node that moves it and one weight per control point.
    /// SetWeight grows the weights (with zeros) up to the index it writes; the indexer reads
    /// and writes existing weights only.
    /// </summary>
    public class Bone : Z3DObject
    {
        private readonly List<double> _weights = new List<double>();

        public Bone()
        {
        }

        public Bone(string name)
            : base(name)
        {
        }

        public BoneLinkMode LinkMode { get; set; }

        public Node Node { get; set; }

        /// <summary>The matrix of the skinned geometry when the bone was bound (identity until set).</summary>
        public Matrix4 Transform { get; set; } = Matrix4.Identity;

        /// <summary>The bone's own matrix when it was bound (identity until set).</summary>
        public Matrix4 BoneTransform { get; set; } = Matrix4.Identity;

        public int WeightCount => _weights.Count;

        public double GetWeight(int index)
        {
            if (index < 0 || index >= _weights.Count)
                throw new ArgumentOutOfRangeException(nameof(index), index, "no weight at this index");
            return _weights[index];
        }

        public void SetWeight(int index, double weight)
        {
            if (index < 0) throw new ArgumentOutOfRangeException(nameof(index), index, "a weight index cannot be negative");
            while (_weights.Count <= index) _weights.Add(0.0);
            _weights[index] = weight;
        }

        public double this[int index]
        {
            get => GetWeight(index);
            set
            {
                if (index < 0 || index >= _weights.Count)
                    throw new ArgumentOutOfRangeException(nameof(index), index, "no weight at this index");
                _weights[index] = value;
            }
        }
    }
}
