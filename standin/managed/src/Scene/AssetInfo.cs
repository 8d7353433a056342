namespace Zorvik.Orbyte
{
    public enum Axis
    {
        XAxis = 0,
        YAxis = 1,
        ZAxis = 2,
        NegativeXAxis = 3,
        NegativeYAxis = 4,
        NegativeZAxis = 5,
    }

    public enum CoordinateSystem
    {
        RightHanded = 0,
        LeftHanded = 1,
    }

    public class AssetInfo : Z3DObject
    {
        public AssetInfo()
        {
        }

        public AssetInfo(string name)
            : base(name)
        {
        }
    }

    /// <summary>Its constructors take the axes and arrive with its members.</summary>
    public class AxisSystem
    {
        internal AxisSystem()
        {
        }
    }
}
