namespace Zorvik.Orbyte.Utilities
{
    // Conventions of the math types, used by every type of this folder and by the scene model:
    //
    // - Row vectors. A point p is transformed as p' = p * M, so the translation of a matrix sits in
    //   its last row (m30, m31, m32) and a.Concatenate(b) = a * b applies a first, then b.
    // - Right-handed rotations: a positive angle turns counter-clockwise when looking from the
    //   positive end of the axis towards the origin (about X, y turns towards z). Angles are in
    //   radians unless a member's name says degrees.
    // - Euler angles (x, y, z), also named (pitch, yaw, roll), rotate about X first, then about Y,
    //   then about Z: M = Rx * Ry * Rz. Extraction gives y in [-pi/2, pi/2]; at the lock x is 0 and
    //   z carries the whole turn (z - x at +pi/2, z + x at -pi/2).
    // - Quaternions are (w, x, y, z) with Hamilton products; q rotates v as q v q^-1.
    //   a.Concat(b) rotates by a first, then by b, so that
    //   a.Concat(b).ToMatrix() == a.ToMatrix().Concatenate(b.ToMatrix()).
    // - A transform decomposes as scale, then rotation, then translation: M = S * R * T.
    // - The single-precision types compute in single precision throughout.
    internal static class Convention
    {
        public const double DegreesPerRadian = 180.0 / System.Math.PI;
    }
}
