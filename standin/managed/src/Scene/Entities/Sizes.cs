using System;
using System.Collections.Generic;
using System.Globalization;
using Zorvik.Orbyte.Utilities;

namespace Zorvik.Orbyte.Entities
{
    /// <summary>
    /// The checks of the sizes an entity is made from, asked when its mesh is made (never when a
    /// size is set, so that sizes may be set in any order): each refuses with an
    /// ArgumentException naming the parameter and its value.
    /// </summary>
    internal static class Sizes
    {
        public static double Finite(double value, string name)
        {
            if (!double.IsFinite(value)) throw Refused(name, "must be finite", Shown(value));
            return value;
        }

        public static Vector2 Finite(Vector2 value, string name)
        {
            if (!double.IsFinite(value.X) || !double.IsFinite(value.Y)) throw Refused(name, "must be finite", value.ToString());
            return value;
        }

        public static Vector3 Finite(Vector3 value, string name)
        {
            if (!double.IsFinite(value.X) || !double.IsFinite(value.Y) || !double.IsFinite(value.Z))
                throw Refused(name, "must be finite", value.ToString());
            return value;
        }

        /// <summary>A length or radius: finite, and zero or more.</summary>
        public static double Length(double value, string name)
        {
            if (Finite(value, name) < 0) throw Refused(name, "must not be negative", Shown(value));
            return value;
        }

        /// <summary>A pair of lengths (the sides of a rectangle): each finite, and zero or more.</summary>
        public static Vector2 Length(Vector2 value, string name)
        {
            if (Finite(value, name).X < 0 || value.Y < 0) throw Refused(name, "must not be negative", value.ToString());
            return value;
        }

        /// <summary>A length that must be above zero for the shape to exist.</summary>
        public static double Positive(double value, string name)
        {
            if (!(Finite(value, name) > 0)) throw Refused(name, "must be positive", Shown(value));
            return value;
        }

        /// <summary>A length that must stay below a bound the other sizes set (a wall within its section).</summary>
        public static void Below(double value, string name, double bound, string what)
        {
            if (!(value < bound)) throw Refused(name, "must be less than " + what + " (" + Shown(bound) + ")", Shown(value));
        }

        /// <summary>A length that may reach, but not pass, a bound the other sizes set (an inner radius within the outer).</summary>
        public static void NotAbove(double value, string name, double bound, string what)
        {
            if (value > bound) throw Refused(name, "must not exceed " + what + " (" + Shown(bound) + ")", Shown(value));
        }

        /// <summary>
        /// A shape that must keep to one side of a line (a revolution's profile, of its axis),
        /// given how far it reaches below and above the line: touching it is legal, and so is
        /// passing it by rounding only (a billionth of the shape's reach).
        /// </summary>
        public static void OneSide(double low, double high, string name, string shape, string line)
        {
            double rounding = 1e-9 * Math.Max(-low, high);
            if (low < -rounding && high > rounding)
            {
                throw Refused(name, "must lie on one side of " + line,
                              shape + " reaching from " + Shown(low) + " to " + Shown(high) + " across it");
            }
        }

        /// <summary>
        /// A profile whose loops cross or overlap (an outline crossing itself, holes overlapping,
        /// a hole crossing or outside its outline), which bound no area a cut between their
        /// corners covers: what is wrong, at a point of the profile's plane.
        /// </summary>
        public static ArgumentException Loops(string what, Vector2 at) =>
            Refused("Shape", "must be loops that neither cross nor overlap", what + " at (" + Shown(at.X) + ", " + Shown(at.Y) + ")");

        /// <summary>
        /// Refuses a profile with a corner that is not finite (NaN or infinite: a curve's point,
        /// or one its sizes or placing carried past the range of doubles), which has no place a
        /// cut could take or a side it could lie on: the first such corner.
        /// </summary>
        public static void Corners(List<Vector2> corners)
        {
            foreach (Vector2 p in corners)
            {
                if (!double.IsFinite(p.X) || !double.IsFinite(p.Y)) throw Refused("Shape", "must have finite corners", "a corner at " + p);
            }
        }

        private static ArgumentException Refused(string name, string rule, string value) =>
            new ArgumentException(name + " " + rule + ", not " + value, name);

        private static string Shown(double value) => value.ToString("R", CultureInfo.InvariantCulture);
    }
}
