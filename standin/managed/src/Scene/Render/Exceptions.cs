namespace Zorvik.Orbyte.Render
{
    // The renderer's failures as plain objects: Python sees a managed exception thrown in a
    // member as RuntimeError, so these need not be exceptions to stand in for them.
    public class InitializationException
    {
        public InitializationException()
        {
        }

        public InitializationException(string msg)
        {
            Message = msg;
        }

        public string Message { get; }
    }

    public class DriverException
    {
        public DriverException(uint code, string message)
        {
            ErrorCode = code;
            Message = message;
        }

        public uint ErrorCode { get; }

        public string Message { get; }
    }

    public class ShaderException
    {
        public ShaderException(string message)
        {
            Message = message;
        }

        public string Message { get; }
    }
}
