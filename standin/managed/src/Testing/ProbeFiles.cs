using System;
using System.Runtime.InteropServices;
using System.IO;
using Zorvik.Orbyte.IO;
using Zorvik.Tesmar.Interop;

namespace Zorvik.Tesmar.Testing
{
    /// <summary>The file layer's settings and seams, as the tests set them; ResetFileLayer puts every one back.</summary>
    public static unsafe partial class Probe
    {
        private static string Utf16(ushort* text, int length) => length > 0 ? new string((char*)text, 0, length) : null;

        /// <summary>
        /// Sets how long a read or write waits for a peer that moves no data, and how many
        /// milliseconds each step that moves data counts besides its own time. Returns the
        /// deadline it replaces.
        /// </summary>
        [UnmanagedCallersOnly]
        public static int SetPeerWait(int deadline, int stepCharge)
        {
            int before = PeerWait.Deadline;
            PeerWait.Deadline = deadline;
            PeerWait.StepCharge = stepCharge;
            return before;
        }

        /// <summary>
        /// The ioctl requests a write's wait asks a descriptor's queues with on Linux on the
        /// architecture named (a RuntimeInformation.ProcessArchitecture name; none: this
        /// process's): -1, the two in `requests`; else the length of the refusal's message, at
        /// most `capacity` units of it copied (-2 for a name that is no architecture).
        /// </summary>
        [UnmanagedCallersOnly]
        public static int PeerWaitQueueRequests(ushort* name, int length, ulong* requests, ushort* message, int capacity)
        {
            string named = Utf16(name, length);
            Architecture architecture = RuntimeInformation.ProcessArchitecture;
            if (named != null && !Enum.TryParse(named, out architecture)) return -2;
            try
            {
                var (output, input) = PeerWait.QueueRequests(architecture);
                requests[0] = output;
                requests[1] = input;
                return -1;
            }
            catch (PlatformNotSupportedException e)
            {
                for (int i = 0; i < e.Message.Length && i < capacity; i++) message[i] = e.Message[i];
                return e.Message.Length;
            }
        }

        /// <summary>Sets how much of a source without a length is read; returns the cap it replaces.</summary>
        [UnmanagedCallersOnly]
        public static long SetSourceCap(long cap)
        {
            long before = SystemFiles.SourceCap;
            SystemFiles.SourceCap = cap;
            return before;
        }

        /// <summary>Sets the most bytes a stream is read to; returns the limit it replaces.</summary>
        [UnmanagedCallersOnly]
        public static long SetStreamReadLimit(long limit)
        {
            long before = Blocks.Limit;
            Blocks.Limit = limit;
            return before;
        }

        /// <summary>Sets the bytes a document's window holds at first; returns the size it replaces.</summary>
        [UnmanagedCallersOnly]
        public static int SetDocumentWindow(int size)
        {
            int before = Zorvik.Orbyte.DocumentWindow.Size;
            Zorvik.Orbyte.DocumentWindow.Size = size;
            return before;
        }

        /// <summary>A save's rename of a new file onto a target of this last name fails (EBUSY); an empty name ends it.</summary>
        [UnmanagedCallersOnly]
        public static void SetRefusedRename(ushort* name, int length) => FileReplacement.RefusedRenameOnto = Utf16(name, length);

        /// <summary>While set, no second hard link can be made: an old file is kept aside by a rename.</summary>
        [UnmanagedCallersOnly]
        public static void SetHardLinksRefused(int on) => FileReplacement.HardLinksRefused = on != 0;

        /// <summary>While set, an old file kept aside cannot be renamed back to its name (EBUSY).</summary>
        [UnmanagedCallersOnly]
        public static void SetPutBackRefused(int on) => FileReplacement.PutBackRefused = on != 0;

        /// <summary>
        /// The next save that opens a target which is not a regular file renames the file `from`
        /// onto `to` first (two paths), as another process may between the look and the open.
        /// </summary>
        [UnmanagedCallersOnly]
        public static void PlantRenameBeforeDirectOpen(ushort* from, int fromLength, ushort* to, int toLength)
        {
            string source = Utf16(from, fromLength), target = Utf16(to, toLength);
            FileReplacement.BeforeDirectOpen = () => File.Move(source, target, overwrite: true);
        }

        /// <summary>While not 0, the close that ends a save's file fails with this error number (EIO, ENOSPC ...).</summary>
        [UnmanagedCallersOnly]
        public static void SetFailingClose(int error) => DescriptorStream.FailingClose = error;

        [UnmanagedCallersOnly]
        public static void ResetFileLayer()
        {
            PeerWait.Deadline = PeerWait.DefaultDeadline;
            PeerWait.StepCharge = 0;
            SystemFiles.SourceCap = SystemFiles.DefaultSourceCap;
            Blocks.Limit = Blocks.DefaultLimit;
            Zorvik.Orbyte.DocumentWindow.Size = Zorvik.Orbyte.DocumentWindow.DefaultSize;
            Zorvik.Orbyte.Formats.ObjFiles.WindowSize = Zorvik.Orbyte.DocumentWindow.DefaultSize;
            FileReplacement.RefusedRenameOnto = null;
            FileReplacement.HardLinksRefused = false;
            FileReplacement.PutBackRefused = false;
            FileReplacement.BeforeDirectOpen = null;
            DescriptorStream.FailingClose = 0;
        }
    }
}
