using System;

namespace Zorvik.Tesmar.Interop
{
    /// <summary>
    /// A Python error taken out of the interpreter: the formatted Python text travels
    /// on as the managed message, so a shim's catch reports it like any other failure.
    /// </summary>
    public sealed class PythonException : Exception
    {
        public PythonException(string message, string pythonText) : base(message)
        {
            PythonText = pythonText;
        }

        /// <summary>The exception as Python formatted it (traceback included when there was one);
        /// the message holds its type and text only.</summary>
        public string PythonText { get; }
    }

    public static unsafe partial class Marshalling
    {
        /// <summary>
        /// Takes the pending Python error out of the interpreter as a managed exception
        /// (the error indicator is clear afterwards). `context`, when given, leads the message.
        /// </summary>
        public static Exception TakePythonError(string context) =>
            (Exception)CollectPythonError(context) ??
            new InvalidOperationException((context == null ? "" : context + ": ") +
                                          "the Python call failed without a Python error to describe it");

        /// <summary>
        /// Takes the pending Python error out of the interpreter as a managed exception whose
        /// message is the Python exception's own type and text, for failures whose internal
        /// context would only hide it. `failure` describes the failure when none is pending.
        /// </summary>
        public static Exception TakePythonErrorAlone(string failure) =>
            (Exception)CollectPythonError(null) ??
            new InvalidOperationException(failure + " without a Python error to describe it");

        /// <summary>For the callbacks that answer without a failure status: throws what they left pending.</summary>
        public static void ThrowIfPythonError(string context)
        {
            PythonException pending = CollectPythonError(context);
            if (pending != null) throw pending;
        }

        /// <summary>The pending Python error as an exception, or null when none is pending.</summary>
        private static PythonException CollectPythonError(string context)
        {
            if (Native.CatchAndClearError == null) throw new InvalidOperationException("the error callback is not registered");
            IntPtr text = IntPtr.Zero;
            PyStringArg view;
            if (Native.CatchAndClearError(&text, &view) != 0) return null;
            string formatted;
            try
            {
                formatted = (ViewText(view) ?? "").TrimEnd('\n');
            }
            finally
            {
                DecRef(text);
            }
            string message = ExceptionPart(formatted);
            return new PythonException(context == null ? message : context + ": " + message, formatted);
        }

        /// <summary>
        /// A Python error is pending that is no Exception (KeyboardInterrupt, SystemExit, ...):
        /// one to reach Python as itself. Asked of the interpreter's own functions, found once
        /// in the process; called inside a Python call, with the interpreter lock held.
        /// </summary>
        internal static bool PythonErrorPassesThrough()
        {
            var (occurred, matches, exception) = ErrorClassifier.Value;
            if (((delegate* unmanaged<IntPtr>)occurred)() == IntPtr.Zero) return false;
            return ((delegate* unmanaged<IntPtr, int>)matches)(exception) == 0;
        }

        private static readonly Lazy<(IntPtr Occurred, IntPtr Matches, IntPtr Exception)> ErrorClassifier =
            new Lazy<(IntPtr, IntPtr, IntPtr)>(() =>
            {
                IntPtr program = System.Runtime.InteropServices.NativeLibrary.GetMainProgramHandle();
                IntPtr Export(string name) =>
                    System.Runtime.InteropServices.NativeLibrary.TryGetExport(program, name, out IntPtr found)
                        ? found
                        : throw new InvalidOperationException("the interpreter's " + name + " is not in the process");
                // PyExc_Exception is a variable holding the class
                return (Export("PyErr_Occurred"), Export("PyErr_ExceptionMatches"), *(IntPtr*)Export("PyExc_Exception"));
            });

        private const string TracebackHeader = "Traceback (most recent call last):\n";

        /// <summary>
        /// The exception's type and text out of the formatted error: what follows the frame
        /// lines (indented) of the last traceback, which is the exception raised last. The
        /// frames name the caller's source lines, not the failure, so a managed message
        /// keeps them out; a text without a traceback is the exception part already.
        /// </summary>
        private static string ExceptionPart(string formatted)
        {
            int header = formatted.LastIndexOf(TracebackHeader, StringComparison.Ordinal);
            if (header < 0 || (header > 0 && formatted[header - 1] != '\n')) return formatted;
            int line = header + TracebackHeader.Length;
            while (line < formatted.Length && formatted[line] == ' ')
            {
                int next = formatted.IndexOf('\n', line);
                if (next < 0) return formatted;
                line = next + 1;
            }
            return line < formatted.Length ? formatted.Substring(line) : formatted;
        }
    }
}
