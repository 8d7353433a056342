using System.Collections.Generic;

namespace Zorvik.Orbyte
{
    public enum PoseType
    {
        BindPose = 0,
        Snapshot = 1,
    }

    /// <summary>
    /// The local transform of one node: translation, Euler rotation in degrees or a
    /// quaternion (whichever was set last), scale, and the geometric offset applied to the
    /// node's own entities only. The setters return the transform itself so they chain.
    /// </summary>
    public class Transform : Z3DObject
    {
        internal Transform(Node node)
        {
            Node = node;
        }

        internal Node Node { get; }

        internal double[] TranslationXyz { get; } = { 0, 0, 0 };
        internal double[] ScalingXyz { get; } = { 1, 1, 1 };
        internal double[] EulerXyz { get; } = { 0, 0, 0 };
        internal double[] RotationWxyz { get; } = { 1, 0, 0, 0 };
        internal bool RotationIsQuaternion { get; private set; }
        internal double[] PreRotationXyz { get; } = { 0, 0, 0 };
        internal double[] PostRotationXyz { get; } = { 0, 0, 0 };
        internal double[] GeometricTranslationXyz { get; } = { 0, 0, 0 };
        internal double[] GeometricScalingXyz { get; } = { 1, 1, 1 };
        internal double[] GeometricRotationXyz { get; } = { 0, 0, 0 };

        private Transform Put(double[] target, double x, double y, double z)
        {
            target[0] = x;
            target[1] = y;
            target[2] = z;
            return this;
        }

        public Transform SetTranslation(double tx, double ty, double tz) => Put(TranslationXyz, tx, ty, tz);

        public Transform SetScale(double sx, double sy, double sz) => Put(ScalingXyz, sx, sy, sz);

        public Transform SetEulerAngles(double rx, double ry, double rz)
        {
            RotationIsQuaternion = false;
            return Put(EulerXyz, rx, ry, rz);
        }

        public Transform SetRotation(double rw, double rx, double ry, double rz)
        {
            RotationIsQuaternion = true;
            RotationWxyz[0] = rw;
            RotationWxyz[1] = rx;
            RotationWxyz[2] = ry;
            RotationWxyz[3] = rz;
            return this;
        }

        public Transform SetPreRotation(double rx, double ry, double rz) => Put(PreRotationXyz, rx, ry, rz);

        public Transform SetPostRotation(double rx, double ry, double rz) => Put(PostRotationXyz, rx, ry, rz);

        public Transform SetGeometricTranslation(double x, double y, double z) => Put(GeometricTranslationXyz, x, y, z);

        public Transform SetGeometricScaling(double sx, double sy, double sz) => Put(GeometricScalingXyz, sx, sy, sz);

        public Transform SetGeometricRotation(double rx, double ry, double rz) => Put(GeometricRotationXyz, rx, ry, rz);
    }

    /// <summary>The node's transform in the scene: its parent's global transform times its own.</summary>
    public class GlobalTransform
    {
        internal GlobalTransform(Node node)
        {
            Node = node;
        }

        internal Node Node { get; }
    }

    public class Pose : Z3DObject
    {
        public Pose()
        {
        }

        public Pose(string name)
            : base(name)
        {
        }

        public PoseType PoseType { get; set; }

        public IList<BonePose> BonePoses { get; } = new List<BonePose>();
    }

    public class BonePose
    {
        public BonePose()
        {
        }

        public Node Node { get; set; }

        public bool IsLocal { get; set; }
    }
}
