using System;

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

    /// <summary>The document metadata a scene or node carries. Unset optional values have none.</summary>
    public class AssetInfo : Z3DObject
    {
        public AssetInfo()
        {
        }

        public AssetInfo(string name)
            : base(name)
        {
        }

        public DateTime? CreationTime { get; set; }
        public DateTime? ModificationTime { get; set; }
        public string Url { get; set; }
        public string ApplicationVendor { get; set; }
        public string Copyright { get; set; }
        public string ApplicationName { get; set; }
        public string ApplicationVersion { get; set; }
        public string Title { get; set; }
        public string Subject { get; set; }
        public string Author { get; set; }
        public string Keywords { get; set; }
        public string Revision { get; set; }
        public string Comment { get; set; }
        public string UnitName { get; set; } = "cm";
        public double UnitScaleFactor { get; set; } = 1.0;
        public CoordinateSystem? CoordinateSystem { get; set; }
        public Axis? UpVector { get; set; }
        public Axis? FrontVector { get; set; }
        public AxisSystem AxisSystem { get; set; }
    }

    /// <summary>
    /// A handedness with an up and a front axis. What is not given defaults to right-handed,
    /// up along Y, and front along Z (along -Y when up lies on Z). Up and front on the same
    /// axis describe no system and are refused.
    /// </summary>
    public class AxisSystem
    {
        public AxisSystem(CoordinateSystem coordinateSystem, Axis up, Axis front)
        {
            if ((int)up % 3 == (int)front % 3)
                throw new ArgumentException("the up and front axes of an axis system must differ: " + up + ", " + front);
            CoordinateSystem = coordinateSystem;
            Up = up;
            Front = front;
        }

        public AxisSystem(CoordinateSystem coordinateSystem, Axis up)
            : this(coordinateSystem, up, DefaultFront(up))
        {
        }

        public AxisSystem(Axis up, Axis? front)
            : this(Orbyte.CoordinateSystem.RightHanded, up, front ?? DefaultFront(up))
        {
        }

        public AxisSystem(CoordinateSystem? coordinateSystem, Axis? up, Axis? front)
            : this(coordinateSystem ?? Orbyte.CoordinateSystem.RightHanded, up ?? Axis.YAxis,
                   front ?? DefaultFront(up ?? Axis.YAxis))
        {
        }

        private static Axis DefaultFront(Axis up) => (int)up % 3 == 2 ? Axis.NegativeYAxis : Axis.ZAxis;

        public CoordinateSystem CoordinateSystem { get; }
        public Axis Up { get; }
        public Axis Front { get; }

        /// <summary>The asset's own axis system, else one made from its optional axis values.</summary>
        public static AxisSystem FromAssetInfo(AssetInfo assetInfo)
        {
            if (assetInfo == null) throw new ArgumentNullException(nameof(assetInfo));
            return assetInfo.AxisSystem
                   ?? new AxisSystem(assetInfo.CoordinateSystem, assetInfo.UpVector, assetInfo.FrontVector);
        }

        public override string ToString() => "AxisSystem(" + CoordinateSystem + ", " + Up + ", " + Front + ")";
    }
}
