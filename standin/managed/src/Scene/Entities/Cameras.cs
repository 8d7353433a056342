using Zorvik.Orbyte.Utilities;

namespace Zorvik.Orbyte.Entities
{
    public class Frustum : Entity
    {
        protected Frustum()
        {
        }

        protected Frustum(string name)
            : base(name)
        {
        }

        public RotationMode RotationMode { get; set; }
        public double NearPlane { get; set; }
        public double FarPlane { get; set; }
        public double Aspect { get; set; }
        public double OrthoHeight { get; set; }
        public Vector3 Up { get; set; }
        public Vector3 LookAt { get; set; }
        public Vector3 Direction { get; set; }
        public Node Target { get; set; }
    }

    // Moving the camera stays with the generated base.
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
        public override double FieldOfView { get; set; }
        public override double FieldOfViewX { get; set; }
        public override double FieldOfViewY { get; set; }
        public override double Width { get; set; }
        public override double Height { get; set; }
        public override double AspectRatio { get; set; }
        public override Vector2 Magnification { get; set; }
        public override ProjectionType ProjectionType { get; set; }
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

        public Vector3 Color { get; set; }
        public LightType LightType { get; set; }
        public bool CastLight { get; set; }
        public double Intensity { get; set; }
        public double HotSpot { get; set; }
        public double Falloff { get; set; }
        public double ConstantAttenuation { get; set; }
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
