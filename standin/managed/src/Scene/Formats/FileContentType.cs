namespace Zorvik.Orbyte
{
    /// <summary>Whether a format's content is binary or text.</summary>
    public enum FileContentType
    {
        Binary = 0,
        Ascii = 1,
    }
}
