using System;
using Zorvik.Orbyte.Utilities;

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
    [InDocument]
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
        public Vector4? Ambient { get; set; }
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
    [InDocument]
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

        /// <summary>
        /// The matrix (row vectors) that carries coordinates of this axis system into the target
        /// system: what points right, up and to the front in this one does so in the target. In
        /// each system the right axis is up x front when it is right-handed, front x up when it
        /// is left-handed, so that a change of handedness mirrors the right axis.
        /// </summary>
        public Matrix4 TransformTo(AxisSystem targetSystem)
        {
            if (targetSystem == null) throw new ArgumentNullException(nameof(targetSystem));
            return Frame().Transpose().Concatenate(targetSystem.Frame());
        }

        private static Vector3 Direction(Axis axis)
        {
            double sign = (int)axis >= 3 ? -1 : 1;
            switch ((int)axis % 3)
            {
                case 0: return new Vector3(sign, 0, 0);
                case 1: return new Vector3(0, sign, 0);
                default: return new Vector3(0, 0, sign);
            }
        }

        /// <summary>Rows right, up and front, in this system's coordinates.</summary>
        private Matrix4 Frame()
        {
            Vector3 up = Direction(Up), front = Direction(Front);
            Vector3 right = CoordinateSystem == CoordinateSystem.LeftHanded ? front.Cross(up) : up.Cross(front);
            return new Matrix4(right.X, right.Y, right.Z, 0, up.X, up.Y, up.Z, 0, front.X, front.Y, front.Z, 0, 0, 0, 0, 1);
        }

        public override string ToString() => "AxisSystem(" + CoordinateSystem + ", " + Up + ", " + Front + ")";
    }
}
