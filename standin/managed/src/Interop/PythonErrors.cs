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
            CollectPythonError(context) ??
            new InvalidOperationException((context == null ? "" : context + ": ") +
                                          "the Python call failed without a Python error to describe it");

        /// <summary>
        /// Takes the pending Python error out of the interpreter as a managed exception whose
        /// message is the Python exception's own type and text, for failures whose internal
        /// context would only hide it. `failure` describes the failure when none is pending.
        /// </summary>
        public static Exception TakePythonErrorAlone(string failure) =>
            CollectPythonError(null) ??
            new InvalidOperationException(failure + " without a Python error to describe it");

        /// <summary>For the callbacks that answer without a failure status: throws what they left pending.</summary>
        public static void ThrowIfPythonError(string context)
        {
            Exception pending = CollectPythonError(context);
            if (pending != null) throw pending;
        }

        /// <summary>
        /// The pending Python error as an exception, or null when none is pending. An
        /// interruption (PythonErrorPassesThrough) is taken out whole as InterruptionException,
        /// which the call's report puts back, so that the call raises it as itself.
        /// </summary>
        private static Exception CollectPythonError(string context)
        {
            if (Native.CatchAndClearError == null) throw new InvalidOperationException("the error callback is not registered");
            if (PendingSignals.Api.Fetch != IntPtr.Zero && PythonErrorPassesThrough()) return PendingSignals.TakeInterruption();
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
        /// A Python error is pending that is no failure of what ran but what stopped it, to reach
        /// Python as itself: an exception that is no Exception (KeyboardInterrupt, SystemExit), a
        /// MemoryError, or one a signal handler raised while the program's code ran. Asked of the
        /// module (its PyShlErr_IsInterruption, slot 4 of the object-API table); called inside a
        /// Python call, with the interpreter lock held.
        /// </summary>
        internal static bool PythonErrorPassesThrough() =>
            Native.ObjApi != null && ((delegate* unmanaged<int>)ObjApi(ObjApiIsInterruption))() != 0;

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
