using System;
using Zorvik.Orbyte.Utilities;

namespace Zorvik.Orbyte.Entities
{
    /// <summary>
    /// Where a camera or light stands and looks. It stands at the global translation of the
    /// node it hangs under (the origin while it hangs under none). It is aimed by a look-at
    /// point in world space or by a direction in its node's frame, whichever was set last,
    /// and may have a target node; the rotation mode says which of them it looks by:
    /// - FixedTarget (the default): at the target node's global position when it has a target,
    ///   else at the look-at point when that was set last, from wherever its node is now, with
    ///   Up as the world's up; without either, or while the target or point lies at its
    ///   position, as FixedDirection;
    /// - FixedDirection: along Direction, with Up, both turned by its node's global rotation
    ///   (the rotation its node's GlobalTransform reports), whatever the target or point.
    /// Direction reads, while a look-at point aims it in FixedTarget, the unit direction from
    /// its node's current position to the point in its node's frame, so that turning it by the
    /// node's rotation gives the view; otherwise it reads as set. Setting the look-at point
    /// also keeps that direction (a point at the position leaves the direction as it was), which
    /// FixedDirection then looks along. LookAt reads the point last set, or, after a direction
    /// was set, the position plus the direction turned by the node's rotation. The target
    /// changes neither reading.
    /// </summary>
    [InDocument]
    public class Frustum : Entity
    {
        private Vector3 _lookAt = new Vector3(0, 0, -1);
        private Vector3 _direction = new Vector3(0, 0, -1);
        private bool _aimedAtPoint;

        protected Frustum()
        {
        }

        protected Frustum(string name)
            : base(name)
        {
        }

        public RotationMode RotationMode { get; set; }
        public double NearPlane { get; set; } = 0.1;
        public double FarPlane { get; set; } = 1000.0;
        public double Aspect { get; set; } = 1.0;
        public double OrthoHeight { get; set; } = 100.0;
        public Vector3 Up { get; set; } = Vector3.UnitY;

        // the aim is carried as held: what LookAt and Direction read depends on the node's place
        [NotInDocument]
        public Vector3 LookAt
        {
            get
            {
                if (_aimedAtPoint) return _lookAt;
                Matrix4 global = NodeMatrix;
                return global.TransformPoint(Vector3.Zero) + Turn(global, _direction);
            }
            set
            {
                Matrix4 global = NodeMatrix;
                Vector3 towards = value - global.TransformPoint(Vector3.Zero);
                if (towards.Length > 0) _direction = TurnBack(global, towards.Normalize());
                _lookAt = value;
                _aimedAtPoint = true;
            }
        }

        [NotInDocument]
        public Vector3 Direction
        {
            get
            {
                if (!_aimedAtPoint || RotationMode != RotationMode.FixedTarget) return _direction;
                Matrix4 global = NodeMatrix;
                Vector3 towards = _lookAt - global.TransformPoint(Vector3.Zero);
                return towards.Length == 0 ? _direction : TurnBack(global, towards.Normalize());
            }
            set
            {
                _direction = value;
                _aimedAtPoint = false;
            }
        }

        public Node Target { get; set; }

        [InDocument]
        internal Vector3 HeldLookAt
        {
            get => _lookAt;
            set => _lookAt = value;
        }

        [InDocument]
        internal Vector3 HeldDirection
        {
            get => _direction;
            set => _direction = value;
        }

        [InDocument]
        internal bool AimedAtPoint
        {
            get => _aimedAtPoint;
            set => _aimedAtPoint = value;
        }

        // the global matrix of the node it hangs under (the first, when several); the identity without one
        private Matrix4 NodeMatrix => ParentNode?.EvaluateGlobalTransform(false) ?? Matrix4.Identity;

        /// <summary>
        /// Where it stands, the world direction it looks along and the world vector it keeps
        /// upwards, under a node of the given global matrix. The forward vector is not
        /// normalised; it has no length when the direction has none.
        /// </summary>
        internal (Vector3 eye, Vector3 forward, Vector3 up) AimUnder(Matrix4 global)
        {
            Vector3 eye = global.TransformPoint(Vector3.Zero);
            if (RotationMode == RotationMode.FixedTarget)
            {
                Vector3 towards = Vector3.Zero;
                if (Target != null) towards = Target.EvaluateGlobalTransform(false).TransformPoint(Vector3.Zero) - eye;
                else if (_aimedAtPoint) towards = _lookAt - eye;
                // a target or point at the eye gives no direction: the frustum's own one serves
                if (towards.Length != 0) return (eye, towards, Up);
            }
            Matrix4 rotation = RotationOf(global);
            return (eye, rotation.TransformPoint(_direction), rotation.TransformPoint(Up));
        }

        /// <summary>The aim under the node it hangs under (the origin, unturned, without one).</summary>
        internal (Vector3 eye, Vector3 forward, Vector3 up) Aim() => AimUnder(NodeMatrix);

        /// <summary>Moves the look-at point by the offset when a point aims the frustum (a direction needs no move).</summary>
        internal void ShiftLookAt(Vector3 offset)
        {
            if (_aimedAtPoint) _lookAt += offset;
        }

        // the vector turned by the rotation of the global matrix, and back
        private static Vector3 Turn(Matrix4 global, Vector3 v) => RotationOf(global).TransformPoint(v);

        private static Vector3 TurnBack(Matrix4 global, Vector3 v) => RotationOf(global).Transpose().TransformPoint(v);

        private static Matrix4 RotationOf(Matrix4 global)
        {
            global.Decompose(out _, out _, out Quaternion rotation);
            return rotation.ToMatrix();
        }
    }

    [InDocument]
    public class Camera : CameraMembers
    {
        public Camera()
        {
        }

        public Camera(ProjectionType projectionType)
        {
            ProjectionType = projectionType;
        }

        public Camera(string name)
        {
            Name = name;
        }

        public Camera(string name, ProjectionType projectionType)
            : this(projectionType)
        {
            Name = name;
        }

        public override ApertureMode ApertureMode { get; set; }
        public override double FieldOfView { get; set; } = 45.0;
        public override double FieldOfViewX { get; set; } = 45.0;
        public override double FieldOfViewY { get; set; } = 45.0;
        public override double Width { get; set; }
        public override double Height { get; set; }
        public override double AspectRatio { get; set; } = 1.0;
        public override Vector2 Magnification { get; set; } = new Vector2(1.0, 1.0);
        public override ProjectionType ProjectionType { get; set; }

        /// <summary>
        /// Moves the camera's node by the distance along the normalised direction it looks along
        /// (backwards for a negative distance); a look-at point moves with it, so the view keeps
        /// its direction (a target node stays where it is).
        /// </summary>
        public override void MoveForward(double distance)
        {
            Node node = ParentNode ?? throw new InvalidOperationException("the camera hangs under no node, so it cannot move");
            Vector3 forward = Aim().forward;
            if (forward.Length == 0) throw new InvalidOperationException("the camera has no direction to move along");
            Vector3 offset = forward.Normalize() * distance;
            // the node's translation lies in its parent's frame
            Matrix4 parent = node.ParentNode?.EvaluateGlobalTransform(false) ?? Matrix4.Identity;
            Matrix4 back = parent.Inverse();
            node.Transform.Translation += back.TransformPoint(offset) - back.TransformPoint(Vector3.Zero);
            ShiftLookAt(offset);
        }
    }

    [InDocument]
    public class Light : Frustum
    {
        public Light()
        {
        }

        public Light(string name)
            : base(name)
        {
        }

        public Light(string name, LightType type)
            : base(name)
        {
            LightType = type;
        }

        public Vector3 Color { get; set; } = Vector3.One;
        public LightType LightType { get; set; }
        public bool CastLight { get; set; } = true;
        public double Intensity { get; set; } = 1.0;
        public double HotSpot { get; set; }
        public double Falloff { get; set; }
        public double ConstantAttenuation { get; set; } = 1.0;
        public double LinearAttenuation { get; set; }
        public double QuadraticAttenuation { get; set; }
        public bool CastShadows { get; set; }
        public Vector3 ShadowColor { get; set; }
    }

    [InDocument]
    public class Skeleton : Entity
    {
        public Skeleton()
        {
        }

        public Skeleton(string name)
            : base(name)
        {
        }

        public Skeleton(string name, SkeletonType type)
            : base(name)
        {
            Type = type;
        }

        public double Size { get; set; }
        public SkeletonType Type { get; set; }
    }
}
