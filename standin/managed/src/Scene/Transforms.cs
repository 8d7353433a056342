namespace Zorvik.Orbyte
{
    public enum PoseType
    {
        BindPose = 0,
        Snapshot = 1,
    }

    public class Transform : Z3DObject
    {
        internal Transform()
        {
        }
    }

    public class GlobalTransform
    {
        internal GlobalTransform()
        {
        }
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
    }

    public class BonePose
    {
        public BonePose()
        {
        }
    }
}
