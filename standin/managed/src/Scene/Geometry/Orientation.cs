using System;

namespace Zorvik.Orbyte.Entities
{
    /// <summary>Which way three points of a plane turn, for every cut of the library.</summary>
    internal static class Orientation
    {
        // the rounding of the plain sum, bounded as a share of its two products (3 eps + 16 eps^2)
        private const double Rounding = 3.3306690738754716e-16;

        /// <summary>
        /// Twice the signed area of the triangle a b c: positive when it turns left
        /// (counter-clockwise), of the sign of the exact value for finite a, b and c whose
        /// differences' products stay in the range where doubles keep all their digits, so
        /// that a shape turns the same way wherever it lies and at any scale from about 1e-154
        /// (where products of its differences round to subnormals or to 0, and the bound and
        /// the exact sum with them) to about 1e154: where the sum in doubles may round to the
        /// wrong sign (points nearly or wholly on one line), it is summed again without
        /// rounding. Products past the range of doubles give what the plain sum gives (an
        /// infinity or no number).
        /// </summary>
        internal static double Turn(double au, double av, double bu, double bv, double cu, double cv)
        {
            double left = (bu - au) * (cv - av), right = (bv - av) * (cu - au), turn = left - right;
            double bound = Rounding * (Math.Abs(left) + Math.Abs(right));
            if (turn > bound || -turn > bound || !(bound < double.PositiveInfinity)) return turn;
            // along a line of one u or one v (the sides of a box) both products are exactly 0
            if ((bu == au || cv == av) && (bv == av || cu == au)) return 0;
            return Exact(au, av, bu, bv, cu, cv);
        }

        /// <summary>
        /// The turn summed without rounding: each difference is two doubles that add up to it
        /// exactly, each product of two of those two more, and the sixteen terms are added
        /// into an expansion of doubles that do not overlap; its largest part has the sign of
        /// the whole, and is returned.
        /// </summary>
        private static double Exact(double au, double av, double bu, double bv, double cu, double cv)
        {
            (double x1, double x0) = Sum(bu, -au);
            (double y1, double y0) = Sum(cv, -av);
            (double z1, double z0) = Sum(bv, -av);
            (double w1, double w0) = Sum(cu, -au);
            Span<double> parts = stackalloc double[32];
            int count = 0;
            Add(parts, ref count, x1, y1, 1);
            Add(parts, ref count, x1, y0, 1);
            Add(parts, ref count, x0, y1, 1);
            Add(parts, ref count, x0, y0, 1);
            Add(parts, ref count, z1, w1, -1);
            Add(parts, ref count, z1, w0, -1);
            Add(parts, ref count, z0, w1, -1);
            Add(parts, ref count, z0, w0, -1);
            for (int k = count - 1; k >= 0; k--)
            {
                if (parts[k] != 0) return parts[k];
            }
            return 0;
        }

        // the product a b (times the sign) as two doubles, each grown into the expansion
        private static void Add(Span<double> parts, ref int count, double a, double b, int sign)
        {
            double high = a * b, low = Math.FusedMultiplyAdd(a, b, -high);
            Grow(parts, ref count, sign * low);
            Grow(parts, ref count, sign * high);
        }

        // the expansion (parts from the smallest up) with the double added, still without overlaps
        private static void Grow(Span<double> parts, ref int count, double value)
        {
            if (value == 0) return;
            int kept = 0;
            double carry = value;
            for (int k = 0; k < count; k++)
            {
                (double sum, double error) = Sum(carry, parts[k]);
                if (error != 0) parts[kept++] = error;
                carry = sum;
            }
            parts[kept++] = carry;
            count = kept;
        }

        // a + b as the rounded sum and what rounding left out, exactly
        private static (double, double) Sum(double a, double b)
        {
            double sum = a + b, bv = sum - a, av = sum - bv;
            return (sum, (a - av) + (b - bv));
        }
    }
}
