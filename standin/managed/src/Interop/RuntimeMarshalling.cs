// Every call of this assembly into native code passes plain values and pointers, as the
// native side takes them: with the runtime's marshalling off, those calls need no stub made
// at their first call, and their code is compiled ahead of time with the rest. The compiler
// refuses any signature that would need marshalling (CA1420, a warning taken as an error).
[assembly: System.Runtime.CompilerServices.DisableRuntimeMarshalling]
