using System;
using System.Collections;
using System.Collections.Generic;
using Zorvik.Orbyte.Utilities;

namespace Zorvik.Orbyte.Animation
{
    public enum ExtrapolationType
    {
        Constant = 0,
        Gradient = 1,
        Cycle = 2,
        CycleRelative = 3,
        Oscillate = 4,
    }

    public enum Interpolation
    {
        Constant = 0,
        Linear = 1,
        Bezier = 2,
        BSpline = 3,
        CardinalSpline = 4,
        TCBSpline = 5,
    }

    public enum StepMode
    {
        PreviousValue = 0,
        NextValue = 1,
    }

    [Flags]
    public enum WeightedMode
    {
        None = 0,
        OutWeight = 1,
        NextInWeight = 2,
        Both = 3,
    }

    /// <summary>
    /// Key frames kept in time order. Adding a frame at a time that already has one
    /// replaces that frame's value and interpolation.
    /// </summary>
    [InDocument]
    public class KeyframeSequence : Z3DObject, IEnumerable<KeyFrame>
    {
        private readonly List<KeyFrame> _frames = new List<KeyFrame>();

        public KeyframeSequence()
        {
        }

        public KeyframeSequence(string name)
            : base(name)
        {
        }

        [InDocument]
        public BindPoint BindPoint { get; internal set; }

        [NotInDocument]
        public IList<KeyFrame> KeyFrames => _frames;

        /// <summary>The frames as the scene document carries them; setting them replaces every frame, kept in time order.</summary>
        [InDocument]
        internal KeyFrame[] Frames
        {
            get => _frames.ToArray();
            set
            {
                Reset();
                foreach (KeyFrame frame in value ?? Array.Empty<KeyFrame>())
                    Place(frame ?? throw new ArgumentNullException(nameof(value), "a key frame cannot be null"));
            }
        }

        public Extrapolation PreBehavior { get; } = new Extrapolation();

        public Extrapolation PostBehavior { get; } = new Extrapolation();

        public void Add(double time, float value) => Add(time, value, Interpolation.Linear);

        public void Add(double time, float value, Interpolation interpolation)
        {
            KeyFrame frame = At(time);
            frame.Value = value;
            frame.Interpolation = interpolation;
        }

        /// <summary>Removes every key frame.</summary>
        public void Reset()
        {
            foreach (KeyFrame frame in _frames) frame.Sequence = null;
            _frames.Clear();
        }

        /// <summary>
        /// Where a key of that time belongs: the position of the first key at or after it. A key
        /// after the last, as keys added in time order are, goes to the end at once; any other
        /// place is found by halving, so n keys cost n log n and not n squared.
        /// </summary>
        private int PositionOf(double time)
        {
            if (double.IsNaN(time)) throw new ArgumentException("a key frame's time cannot be NaN");
            int low = 0, high = _frames.Count;
            if (high == 0 || _frames[high - 1].Time < time) return high;
            while (low < high)
            {
                int middle = low + (high - low) / 2;
                if (_frames[middle].Time < time) low = middle + 1;
                else high = middle;
            }
            return low;
        }

        /// <summary>The frame at exactly that time, made and placed in order when there is none.</summary>
        internal KeyFrame At(double time)
        {
            int index = PositionOf(time);
            if (index < _frames.Count && _frames[index].Time == time) return _frames[index];
            var frame = new KeyFrame(time) { Sequence = this };
            _frames.Insert(index, frame);
            return frame;
        }

        internal void Place(KeyFrame frame)
        {
            int index = PositionOf(frame.Time);
            if (index < _frames.Count && _frames[index].Time == frame.Time)
            {
                _frames[index].Sequence = null;
                _frames.RemoveAt(index);
            }
            _frames.Insert(index, frame);
            frame.Sequence = this;
        }

        internal void Reorder(KeyFrame frame)
        {
            _frames.Remove(frame);
            frame.Sequence = null;
            Place(frame);
        }

        public IEnumerator<KeyFrame> GetEnumerator() => _frames.GetEnumerator();

        IEnumerator IEnumerable.GetEnumerator() => GetEnumerator();
    }

    /// <summary>One key of a sequence: its time, value and how the curve leaves it.</summary>
    [InDocument]
    public class KeyFrame
    {
        private double _time;

        /// <summary>A key at that time that joins the sequence (replacing a key of the same time); a null sequence gives a loose key.</summary>
        public KeyFrame(KeyframeSequence curve, double time)
        {
            _time = time;
            curve?.Place(this);
        }

        internal KeyFrame(double time)
        {
            _time = time;
        }

        internal KeyframeSequence Sequence { get; set; }

        /// <summary>Moving a key in time keeps its sequence in time order.</summary>
        public double Time
        {
            get => _time;
            set
            {
                _time = value;
                Sequence?.Reorder(this);
            }
        }

        public float Value { get; set; }
        public Interpolation Interpolation { get; set; } = Interpolation.Linear;
        public WeightedMode TangentWeightMode { get; set; }
        public StepMode StepMode { get; set; }
        /// <summary>The tangent at the next key, on its incoming side, as (time, value) slopes.</summary>
        public Vector2 NextInTangent { get; set; }
        /// <summary>The tangent leaving this key, as (time, value) slopes.</summary>
        public Vector2 OutTangent { get; set; }
        public float OutWeight { get; set; }
        public float NextInWeight { get; set; }
        public float Tension { get; set; }
        public float Continuity { get; set; }
        public float Bias { get; set; }
        public bool IndependentTangent { get; set; }
        public bool Flat { get; set; }
        public bool TimeIndependentTangent { get; set; }

        public override string ToString() => "KeyFrame(" + Time + ", " + Value + ")";
    }

    [InDocument]
    public class Extrapolation
    {
        internal Extrapolation()
        {
        }

        public ExtrapolationType Type { get; set; }

        public int RepeatCount { get; set; }
    }

    /// <summary>A clip of a scene: the animation nodes played together between Start and Stop.</summary>
    [InDocument]
    public class AnimationClip : SceneObject
    {
        public AnimationClip()
        {
        }

        public AnimationClip(string name)
            : base(name)
        {
        }

        public IList<AnimationNode> Animations { get; } = new List<AnimationNode>();

        public string Description { get; set; }

        public double Start { get; set; }

        public double Stop { get; set; }

        public AnimationNode CreateAnimationNode(string nodeName)
        {
            var node = new AnimationNode(nodeName);
            Animations.Add(node);
            return node;
        }
    }

    /// <summary>An animation: the bind points that tie properties of objects to their animation data.</summary>
    [InDocument]
    public class AnimationNode : Z3DObject
    {
        private readonly List<BindPoint> _bindPoints = new List<BindPoint>();

        public AnimationNode()
        {
        }

        public AnimationNode(string name)
            : base(name)
        {
        }

        public IList<BindPoint> BindPoints => _bindPoints;

        public IList<AnimationNode> SubAnimations { get; } = new List<AnimationNode>();

        /// <summary>The sequence of the named channel of the target's property; made, with the property and the bind point, when `create` is set.</summary>
        public KeyframeSequence GetKeyframeSequence(Z3DObject target, string propName, string channelName, bool create)
        {
            BindPoint bindPoint = GetBindPoint(target, propName, create);
            if (bindPoint == null) return null;
            if (channelName == null) return bindPoint.SequenceOf(create);
            KeyframeSequence sequence = bindPoint.GetKeyframeSequence(channelName);
            if (sequence == null && create) sequence = bindPoint.CreateKeyframeSequence(channelName);
            return sequence;
        }

        public KeyframeSequence GetKeyframeSequence(Z3DObject target, string propName, bool create) =>
            GetKeyframeSequence(target, propName, null, create);

        /// <summary>The bind point of the target's property of that name; null when there is none.</summary>
        public BindPoint FindBindPoint(Z3DObject target, string name)
        {
            if (target == null) throw new ArgumentNullException(nameof(target));
            Property property = target.FindProperty(name);
            return property == null ? null : BindPointOf(property, false);
        }

        /// <summary>The bind point of the target's property; made, the property too, when `create` is set.</summary>
        public BindPoint GetBindPoint(Z3DObject target, string propName, bool create)
        {
            if (target == null) throw new ArgumentNullException(nameof(target));
            if (propName == null) throw new ArgumentNullException(nameof(propName));
            Property property = target.FindProperty(propName);
            if (property == null)
            {
                if (!create) return null;
                target.SetProperty(propName, null);
                property = target.FindProperty(propName);
            }
            return BindPointOf(property, create);
        }

        public BindPoint CreateBindPoint(Z3DObject obj, string propName) => GetBindPoint(obj, propName, true);

        internal BindPoint BindPointOf(Property property, bool create)
        {
            foreach (BindPoint bindPoint in _bindPoints)
            {
                if (ReferenceEquals(bindPoint.Property, property)) return bindPoint;
            }
            if (!create) return null;
            var made = new BindPoint(null, property);
            _bindPoints.Add(made);
            return made;
        }
    }

    /// <summary>Ties one property to its animation data: named channels, each with a default value and a key frame sequence.</summary>
    [InDocument]
    public class BindPoint : Z3DObject
    {
        private readonly List<AnimationChannel> _channels = new List<AnimationChannel>();

        public BindPoint(Scene scene, Property prop)
            : base(prop?.Name)
        {
            Scene = scene;
            Property = prop;
        }

        // what the scene document makes a bind point with
        internal BindPoint(Property property)
            : this(null, property)
        {
        }

        internal Scene Scene { get; }

        public Property Property { get; }

        public int ChannelsCount => _channels.Count;

        [InDocument]
        internal IList<AnimationChannel> Channels => _channels;

        /// <summary>Adds a channel of the value's type; false when a channel of that name exists.</summary>
        public bool AddChannel(string name, object value) => AddChannel(name, value?.GetType() ?? typeof(object), value);

        public bool AddChannel(string name, Type type, object value)
        {
            if (name == null) throw new ArgumentNullException(nameof(name));
            if (type == null) throw new ArgumentNullException(nameof(type));
            if (GetChannel(name) != null) return false;
            _channels.Add(new AnimationChannel(name, type, value) { BindPoint = this });
            return true;
        }

        public AnimationChannel GetChannel(string channelName)
        {
            foreach (AnimationChannel channel in _channels)
            {
                if (channel.Name == channelName) return channel;
            }
            return null;
        }

        /// <summary>The sequence bound to the channel, else the channel's own keys; null without such a channel.</summary>
        public KeyframeSequence GetKeyframeSequence(string channelName)
        {
            AnimationChannel channel = GetChannel(channelName);
            return channel == null ? null : channel.KeyframeSequence ?? channel;
        }

        /// <summary>A new sequence bound to the channel of that name (made as a float channel when missing).</summary>
        public KeyframeSequence CreateKeyframeSequence(string name)
        {
            var sequence = new KeyframeSequence(name);
            BindKeyframeSequence(name, sequence);
            return sequence;
        }

        public void BindKeyframeSequence(string channelName, KeyframeSequence sequence)
        {
            if (channelName == null) throw new ArgumentNullException(nameof(channelName));
            AnimationChannel channel = GetChannel(channelName);
            if (channel == null)
            {
                AddChannel(channelName, typeof(float), 0f);
                channel = GetChannel(channelName);
            }
            channel.KeyframeSequence = sequence;
            if (sequence != null) sequence.BindPoint = this;
        }

        public void ResetChannels() => _channels.Clear();

        internal KeyframeSequence SequenceOf(bool create)
        {
            if (_channels.Count == 0)
            {
                if (!create) return null;
                AddChannel(Name ?? "", typeof(float), 0f);
            }
            return _channels[0].KeyframeSequence ?? _channels[0];
        }
    }

    /// <summary>One component of a bind point: its own keys, or those of the sequence bound to it.</summary>
    [InDocument]
    public class AnimationChannel : KeyframeSequence
    {
        internal AnimationChannel(string name, Type componentType, object defaultValue)
            : base(name)
        {
            ComponentType = componentType;
            DefaultValue = defaultValue;
        }

        public Type ComponentType { get; }

        public object DefaultValue { get; set; }

        public KeyframeSequence KeyframeSequence { get; set; }
    }
}
