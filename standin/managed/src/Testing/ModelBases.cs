// Models over generated member bases: each provides its constructors and some data;
// the generated base answers every other member with "not built yet".
namespace Zorvik.Orbyte.Testing
{
    public class Frame : FrameMembers
    {
        public Frame(string name)
        {
            Name = name;
        }

        public override string Name { get; set; }

        public override IPlate MakePlate() => new Plate(2);

        /// <summary>A type nested in Frame.</summary>
        public sealed class Hinge : Frame_HingeMembers
        {
            public Hinge(string name)
            {
                Name = name;
            }

            public override string Name { get; }
        }
    }

    public interface IFace : IFaceMembers
    {
    }

    public interface IPlate : IPlateMembers
    {
    }

    /// <summary>Provides the scaled area only.</summary>
    public sealed class Plate : IPlate
    {
        private readonly double _side;

        public Plate(double side)
        {
            _side = side;
        }

        public double Area(double scale) => _side * _side * scale * scale;
    }

    public sealed class Panel : PanelMembers, IBoard
    {
        public Panel(string name, double width)
            : base(name)
        {
            Width = width;
        }

        public override double Width { get; }

        public override IBoard AsBoard() => this;

        /// <summary>Hides the generated static.</summary>
        public new static int Limit => 12;

        /// <summary>Provided by the board interface's model, the count is not.</summary>
        public string Title => "board " + Name;
    }

    public interface IBoard : IBoardMembers
    {
    }
}
