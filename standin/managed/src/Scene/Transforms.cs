using System;
using System.Collections.Generic;
using Zorvik.Orbyte.Utilities;

namespace Zorvik.Orbyte
{
    public enum PoseType
    {
        BindPose = 0,
        Snapshot = 1,
    }

    /// <summary>
    /// The local transform of one node. The conventions are those of Math/Conventions.cs: row
    /// vectors (p' = p * M, a matrix product applies its left factor first), right-handed
    /// rotations, angles in radians, Euler angles (x, y, z) turning about X first, then Y, then Z.
    ///
    /// Composition, written once here and used by every matrix the node reports. The local
    /// matrix applies, in this order:
    ///
    ///   L = Sp^-1 * S * Sp * Soff * Rp^-1 * Rpost^-1 * R * Rpre * Rp * Roff * T
    ///
    /// Sp^-1, S, Sp       scaling about the scaling pivot (translations by -pivot, +pivot)
    /// Soff               translation by the scaling offset
    /// Rp^-1 ... Rp       rotation about the rotation pivot: the inverse of the post-rotation,
    ///                    the rotation itself, then the pre-rotation (post- and pre-rotation
    ///                    are Euler angles)
    /// Roff               translation by the rotation offset
    /// T                  translation
    ///
    /// With every pivot, offset, pre- and post-rotation at zero this is S * R * T: scale, then
    /// rotate, then translate. The rotation is held as a quaternion; the Euler angles are its
    /// other form (the angles last set are read back as they were set; after a quaternion was set
    /// they are the quaternion's angles). The geometric transform (scaling, then Euler rotation,
    /// then translation) moves only the node's own entities: it is not inherited by the children.
    /// Setting the matrix decomposes it into scaling, rotation and translation, and sets the
    /// pivots, offsets, pre- and post-rotation back to zero; a matrix those parts do not rebuild
    /// within 1e-5 of each axis's length (a shear among them) is refused.
    /// </summary>
    [InDocument]
    public class Transform : Z3DObject, IDocumentSettled
    {
        private Vector3 _euler;
        private Quaternion _rotation = Quaternion.Identity;

        internal Transform(Node node)
        {
            Node = node;
        }

        internal Node Node { get; }

        public Vector3 Translation { get; set; }
        public Vector3 Scaling { get; set; } = new Vector3(1, 1, 1);
        public Vector3 ScalingOffset { get; set; }
        public Vector3 ScalingPivot { get; set; }
        public Vector3 PreRotation { get; set; }
        public Vector3 RotationOffset { get; set; }
        public Vector3 RotationPivot { get; set; }
        public Vector3 PostRotation { get; set; }
        public Vector3 GeometricTranslation { get; set; }
        public Vector3 GeometricScaling { get; set; } = new Vector3(1, 1, 1);
        public Vector3 GeometricRotation { get; set; }

        // the rotation is carried as held: the quaternion, and the angles last set, which the
        // quaternion alone does not give back
        [NotInDocument]
        public Vector3 EulerAngles
        {
            get => _euler;
            set
            {
                _euler = value;
                _rotation = Quaternion.FromEulerAngle(value);
            }
        }

        [InDocument]
        internal Quaternion HeldRotation
        {
            get => _rotation;
            set => _rotation = value.Length == 0 ? throw new ArgumentException("a rotation quaternion cannot be zero") : value;
        }

        [InDocument]
        internal Vector3 HeldEulerAngles
        {
            get => _euler;
            set => _euler = value;
        }

        /// <summary>
        /// How far apart, as unit quaternions (either sign), the rotation held and the one its
        /// angles give may lie and still be one rotation: the angles a quaternion gives near a
        /// quarter turn about Y come back to it within about 1e-8.
        /// </summary>
        internal const double HeldApart = 1e-6;

        // a document gives the quaternion and the angles as it read them; the one given alone
        // sets the other as the setters do, and the two given must be one rotation
        string IDocumentSettled.Settle(Func<string, bool> given, out string member)
        {
            member = nameof(HeldEulerAngles);
            bool rotation = given(nameof(HeldRotation)), angles = given(nameof(HeldEulerAngles));
            if (angles && !rotation) _rotation = Quaternion.FromEulerAngle(_euler);
            else if (rotation && !angles) _euler = _rotation.Normalize().EulerAngles();
            else if (rotation && angles && Apart(_rotation.Normalize(), Quaternion.FromEulerAngle(_euler)))
                return "they turn it otherwise than its HeldRotation does";
            return null;
        }

        private static bool Apart(Quaternion a, Quaternion b)
        {
            double same = Math.Max(Math.Max(Math.Abs(a.W - b.W), Math.Abs(a.X - b.X)), Math.Max(Math.Abs(a.Y - b.Y), Math.Abs(a.Z - b.Z)));
            double opposite = Math.Max(Math.Max(Math.Abs(a.W + b.W), Math.Abs(a.X + b.X)), Math.Max(Math.Abs(a.Y + b.Y), Math.Abs(a.Z + b.Z)));
            // a NaN on either side compares as no distance: nothing the document holds tells such rotations apart
            return same > HeldApart && opposite > HeldApart;
        }

        [NotInDocument]
        public Quaternion Rotation
        {
            get => _rotation;
            set
            {
                if (value.Length == 0) throw new ArgumentException("a rotation quaternion cannot be zero");
                _rotation = value;
                _euler = value.Normalize().EulerAngles();
            }
        }

        /// <summary>The local matrix (see the composition above); setting it decomposes it.</summary>
        [NotInDocument]
        public Matrix4 TransformMatrix
        {
            get => Compose();
            set
            {
                // a matrix typed to six digits or kept in single precision is taken as the S * R * T it stands for
                if (!value.Decompose(out Vector3 translation, out Vector3 scaling, out Quaternion rotation, SettableShare))
                    throw new ArgumentException("the matrix is not a scaling, rotation and translation (an affine transform with"
                                                + " non-zero scaling along axes at right angles): " + value);
                Translation = translation;
                Scaling = scaling;
                Rotation = rotation;
                ScalingOffset = ScalingPivot = PreRotation = RotationOffset = RotationPivot = PostRotation = default;
            }
        }

        /// <summary>How far, as a share of each axis's length, a matrix set may miss the parts it is split into.</summary>
        internal const double SettableShare = 1e-5;

        internal Matrix4 Compose()
        {
            Matrix4 scalingPivot = Matrix4.Translate(ScalingPivot);
            Matrix4 rotationPivot = Matrix4.Translate(RotationPivot);
            return Matrix4.Translate(-ScalingPivot.X, -ScalingPivot.Y, -ScalingPivot.Z)
                .Concatenate(Matrix4.Scale(Scaling))
                .Concatenate(scalingPivot)
                .Concatenate(Matrix4.Translate(ScalingOffset))
                .Concatenate(Matrix4.Translate(-RotationPivot.X, -RotationPivot.Y, -RotationPivot.Z))
                .Concatenate(Matrix4.RotateFromEuler(PostRotation).Inverse())
                .Concatenate(_rotation.Normalize().ToMatrix())
                .Concatenate(Matrix4.RotateFromEuler(PreRotation))
                .Concatenate(rotationPivot)
                .Concatenate(Matrix4.Translate(RotationOffset))
                .Concatenate(Matrix4.Translate(Translation));
        }

        /// <summary>The geometric transform: scaling, then Euler rotation, then translation.</summary>
        internal Matrix4 Geometric() =>
            Matrix4.Scale(GeometricScaling).Concatenate(Matrix4.RotateFromEuler(GeometricRotation))
                .Concatenate(Matrix4.Translate(GeometricTranslation));

        private Transform Put(Action set)
        {
            set();
            return this;
        }

        public Transform SetTranslation(double tx, double ty, double tz) => Put(() => Translation = new Vector3(tx, ty, tz));

        public Transform SetScale(double sx, double sy, double sz) => Put(() => Scaling = new Vector3(sx, sy, sz));

        public Transform SetEulerAngles(double rx, double ry, double rz) => Put(() => EulerAngles = new Vector3(rx, ry, rz));

        public Transform SetRotation(double rw, double rx, double ry, double rz) =>
            Put(() => Rotation = new Quaternion(rw, rx, ry, rz));

        public Transform SetPreRotation(double rx, double ry, double rz) => Put(() => PreRotation = new Vector3(rx, ry, rz));

        public Transform SetPostRotation(double rx, double ry, double rz) => Put(() => PostRotation = new Vector3(rx, ry, rz));

        public Transform SetGeometricTranslation(double x, double y, double z) =>
            Put(() => GeometricTranslation = new Vector3(x, y, z));

        public Transform SetGeometricScaling(double sx, double sy, double sz) =>
            Put(() => GeometricScaling = new Vector3(sx, sy, sz));

        public Transform SetGeometricRotation(double rx, double ry, double rz) =>
            Put(() => GeometricRotation = new Vector3(rx, ry, rz));
    }

    /// <summary>
    /// A live view of a node's transform in the scene: the node's local matrix, then its
    /// parent's global matrix (row vectors: global = local * parent's global). Every read
    /// computes anew; the parts come from decomposing the global matrix.
    /// </summary>
    [InDocument]
    public class GlobalTransform
    {
        internal GlobalTransform(Node node)
        {
            Node = node;
        }

        internal Node Node { get; }

        public Matrix4 TransformMatrix => Node.EvaluateGlobalTransform(false);

        public Vector3 Translation
        {
            get
            {
                Matrix4 m = TransformMatrix;
                return new Vector3(m.m30, m.m31, m.m32);
            }
        }

        public Vector3 Scale
        {
            get
            {
                TransformMatrix.Decompose(out _, out Vector3 scaling, out _);
                return scaling;
            }
        }

        public Quaternion Rotation
        {
            get
            {
                TransformMatrix.Decompose(out _, out _, out Quaternion rotation);
                return rotation;
            }
        }

        public Vector3 EulerAngles => Rotation.EulerAngles();
    }

    [InDocument]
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

        /// <summary>A global bone pose of the node (see the three-argument form).</summary>
        public void AddBonePose(Node node, Matrix4 matrix) => AddBonePose(node, matrix, false);

        /// <summary>
        /// The node's matrix in this pose, local to its parent or global; a second pose of the same
        /// node replaces the first (a null node is kept as given, once).
        /// </summary>
        public void AddBonePose(Node node, Matrix4 matrix, bool localMatrix)
        {
            foreach (BonePose existing in BonePoses)
            {
                if (ReferenceEquals(existing.Node, node))
                {
                    existing.Matrix = matrix;
                    existing.IsLocal = localMatrix;
                    return;
                }
            }
            BonePoses.Add(new BonePose { Node = node, Matrix = matrix, IsLocal = localMatrix });
        }
    }

    [InDocument]
    public class BonePose
    {
        public BonePose()
        {
        }

        public Node Node { get; set; }

        public Matrix4 Matrix { get; set; } = Matrix4.Identity;

        public bool IsLocal { get; set; }
    }
}
