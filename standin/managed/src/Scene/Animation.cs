using System;
using System.Collections.Generic;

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

    public class KeyframeSequence : Z3DObject
    {
        public KeyframeSequence()
        {
        }

        public KeyframeSequence(string name)
            : base(name)
        {
        }
    }

    /// <summary>Its constructor takes the sequence and the time, and arrives with its members.</summary>
    public class KeyFrame
    {
        internal KeyFrame()
        {
        }
    }

    public class Extrapolation
    {
        internal Extrapolation()
        {
        }
    }

    public class AnimationClip : SceneObject
    {
        public AnimationClip()
        {
        }

        public AnimationClip(string name)
            : base(name)
        {
        }
    }

    /// <summary>An animation: the bind points that tie properties to their animation data.</summary>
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

        internal BindPoint BindPointOf(Property property, bool create)
        {
            foreach (BindPoint bindPoint in _bindPoints)
            {
                if (ReferenceEquals(bindPoint.BoundProperty, property)) return bindPoint;
            }
            if (!create) return null;
            var made = new BindPoint(property);
            _bindPoints.Add(made);
            return made;
        }
    }

    /// <summary>Ties one property to its animation data. Its public constructor arrives with its members.</summary>
    public class BindPoint : Z3DObject
    {
        private AnimationChannel _channel;

        internal BindPoint(Property property)
            : base(property?.Name)
        {
            BoundProperty = property;
        }

        internal Property BoundProperty { get; }

        internal KeyframeSequence SequenceOf(bool create)
        {
            if (_channel == null && create) _channel = new AnimationChannel(Name);
            return _channel;
        }
    }

    public class AnimationChannel : KeyframeSequence
    {
        internal AnimationChannel(string name)
            : base(name)
        {
        }
    }
}
