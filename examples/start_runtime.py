"""Imports the module, which starts the .NET runtime inside this interpreter."""
import zorvik.orbyte as orbyte

print("imported %s" % orbyte.__name__)
