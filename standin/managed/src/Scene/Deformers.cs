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

    [InDocument]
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
        [NotInDocument]
        public Zorvik.Orbyte.Entities.Geometry Owner { get; internal set; }
    }

    /// <summary>Skins a geometry by its bones: each bone weighs the control points it moves.</summary>
    [InDocument]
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

    [InDocument]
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

    [InDocument]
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

        /// <summary>The target shapes; the weight of a target is the one at its position in Weights.</summary>
        public IList<Zorvik.Orbyte.Entities.Shape> Targets { get; } = new List<Zorvik.Orbyte.Entities.Shape>();

        public double GetWeight(Zorvik.Orbyte.Entities.Shape target)
        {
            int index = TargetIndex(target);
            if (index < 0) throw new ArgumentException("the shape is not a target of this channel", nameof(target));
            return index < Weights.Count ? Weights[index] : 0.0;
        }

        /// <summary>Sets the weight of a target, making the shape a target first when it is not one.</summary>
        public void SetWeight(Zorvik.Orbyte.Entities.Shape target, double weight)
        {
            int index = TargetIndex(target);
            if (index < 0)
            {
                Targets.Add(target);
                index = Targets.Count - 1;
            }
            while (Weights.Count <= index) Weights.Add(0.0);
            Weights[index] = weight;
        }

        private int TargetIndex(Zorvik.Orbyte.Entities.Shape target)
        {
            if (target == null) throw new ArgumentNullException(nameof(target), "a target shape cannot be null");
            return Targets.IndexOf(target);
        }
    }

    /// <summary>
    /// A bone of a skin deformer: the node that moves it and one weight per control point.
    /// SetWeight grows the weights (with zeros) up to the index it writes; the indexer reads
    /// and writes existing weights only.
    /// </summary>
    [InDocument]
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

        [InDocument]
        internal IList<double> Weights => _weights;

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
