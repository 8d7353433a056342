using System;
using Zorvik.Orbyte.Utilities;

namespace Zorvik.Orbyte.Entities
{
    /// <summary>
    /// Where a camera or light stands and looks. Its position is the global translation of
    /// the node it hangs under (the origin while it hangs under none). Setting the look-at
    /// point aims the direction at it (normalised; a point at the position leaves the direction
    /// as it was); setting the direction moves the look-at point to position + direction.
    /// </summary>
    public class Frustum : Entity
    {
        private Vector3 _lookAt = new Vector3(0, 0, -1);
        private Vector3 _direction = new Vector3(0, 0, -1);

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

        public Vector3 LookAt
        {
            get => _lookAt;
            set
            {
                _lookAt = value;
                Vector3 towards = value - Position;
                if (towards.Length > 0) _direction = towards.Normalize();
            }
        }

        public Vector3 Direction
        {
            get => _direction;
            set
            {
                _direction = value;
                _lookAt = Position + value;
            }
        }

        public Node Target { get; set; }

        /// <summary>The global translation of the node it hangs under; the origin without one.</summary>
        internal Vector3 Position => ParentNode?.GlobalTransform.Translation ?? Vector3.Zero;
    }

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
        /// Moves the camera's node by the distance along the normalised direction (backwards for a
        /// negative distance); the look-at point moves with it, so the direction stays.
        /// </summary>
        public override void MoveForward(double distance)
        {
            Node node = ParentNode ?? throw new InvalidOperationException("the camera hangs under no node, so it cannot move");
            if (Direction.Length == 0) throw new InvalidOperationException("the camera has no direction to move along");
            Vector3 offset = Direction.Normalize() * distance;
            // the node's translation lies in its parent's frame
            Matrix4 parent = node.ParentNode?.EvaluateGlobalTransform(false) ?? Matrix4.Identity;
            Matrix4 back = parent.Inverse();
            node.Transform.Translation += back.TransformPoint(offset) - back.TransformPoint(Vector3.Zero);
            LookAt += offset;
        }
    }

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
