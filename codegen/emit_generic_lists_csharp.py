"""C# members of the stand-in's collection-interface, list-interface, List and array
shims: each forwards to GenericLists (standin/managed/src/Generic/GenericListShims.cs)
over the real ICollection<T>, IList<T>, List<T> or T[], with the element forms of its tag."""

# element form -> (native input type, input form)
IN_FORMS = {"string": ("IntPtr", "ItemStringIn"), "bytes": ("IntPtr", "ItemBytesIn"), "object": ("IntPtr", "ItemObjectIn"),
            "int32": ("int", "ItemInt32In"), "uint16": ("ushort", "ItemUInt16In"), "double": ("double", "ItemDoubleIn"), "reference": ("IntPtr", "ItemHandleIn<{T}>"),
            "value": ("IntPtr", "ItemVariantIn<{T}>"), "interface": ("IntPtr", "ItemVariantIn<{T}>"),
            "int32array": ("IntPtr", "ItemVariantIn<{T}>"), "tagged": ("IntPtr", "ItemVariantIn<{T}>")}


def member(e, kind, name, t, out_form):
    """(signature, body) of a collection or list member, or None when it is not one."""
    if kind not in ("ICol", "IList", "List", "Array") or e.form not in IN_FORMS:
        return None
    native_in, form_in = IN_FORMS[e.form]
    form_in = form_in.format(T=t)
    native_out, form_out = out_form
    tc = {"ICol": "ICollection<%s>", "IList": "IList<%s>", "List": "List<%s>", "Array": "%s[]"}[kind] % t
    if kind in ("List", "Array") and e.form in ("string", "bytes", "object"):
        native_out, form_out = "IntPtr", "ReadyOut<%s>" % t
        out_form = (native_out, form_out)
    col = "%s, %s" % (t, tc)
    value_in = "%s, %s, %s, %s" % (t, tc, native_in, form_in)
    item_in = "%s, %s, %s, %s" % (t, tc, native_in, form_in)
    item_out = "%s, %s, %s, %s" % (t, tc, native_out, form_out)
    table = {
        "SqLength": ("int SqLength(IntPtr handle)", "SqLength<%s>(Shim, handle)" % col),
        "Add": ("int Add(IntPtr handle, %s value)" % native_in, "Add<%s>(Shim, handle, value)" % value_in),
        "Remove": ("int Remove(IntPtr handle, %s value)" % native_in, "Remove<%s>(Shim, handle, value)" % value_in),
        "Clear": ("int Clear(IntPtr handle)", "Clear<%s>(Shim, handle)" % col),
        "SqInplaceConcat": ("int SqInplaceConcat(IntPtr handle, VariantArg* source)",
                            "SqInplaceConcat<%s>(Shim, handle, source)" % col),
        "SqInplaceRepeat": ("int SqInplaceRepeat(IntPtr handle, int count)",
                            "SqInplaceRepeat<%s>(Shim, handle, count)" % col),
        "SqContains": ("int SqContains(IntPtr handle, %s value)" % native_in,
                       "SqContains<%s>(Shim, handle, value)" % value_in),
        "CountOf": ("int CountOf(IntPtr handle, %s value)" % native_in, "CountOf<%s>(Shim, handle, value)" % value_in),
        "SqGetItem": ("int SqGetItem(IntPtr handle, int index, %s* item)" % native_out,
                      "SqGetItem<%s>(Shim, handle, index, item)" % item_out),
        "SqGetItemNoCheck": ("%s SqGetItemNoCheck(IntPtr handle, int index)" % native_out,
                             "SqGetItemNoCheck<%s>(Shim, handle, index)" % item_out),
        "SqSetItem": ("int SqSetItem(IntPtr handle, int index, %s value)" % native_in,
                      "SqSetItem<%s>(Shim, handle, index, value)" % item_in),
        "SqSetItemNoChek": ("int SqSetItemNoChek(IntPtr handle, int index, %s value)" % native_in,
                            "SqSetItemNoChek<%s>(Shim, handle, index, value)" % item_in),
        "Insert": ("int Insert(IntPtr handle, int index, %s value)" % native_in,
                   "Insert<%s>(Shim, handle, index, value)" % item_in),
        "RemoveAt": ("int RemoveAt(IntPtr handle, int index)", "RemoveAt<%s>(Shim, handle, index)" % col),
        "Pop": ("int Pop(IntPtr handle, int indexGiven, int index, %s* item)" % native_out,
                "Pop<%s>(Shim, handle, indexGiven, index, item)" % item_out),
        "MpSetItems": ("int MpSetItems(IntPtr handle, VariantArg* source, int start, int count, int step)",
                       "MpSetItems<%s>(Shim, handle, source, start, count, step)" % col),
        "MpRemoveItems": ("int MpRemoveItems(IntPtr handle, int start, int count, int step)",
                          "MpRemoveItems<%s>(Shim, handle, start, count, step)" % col),
        "Reverse": ("int Reverse(IntPtr handle)", "Reverse<%s>(Shim, handle)" % col),
        "Sort": ("int Sort(IntPtr handle, int reversed)", "Sort<%s>(Shim, handle, reversed)" % col),
        "IndexBy": ("int IndexBy(IntPtr handle, int startGiven, int start, int stopGiven, int stop, %s value)"
                    % native_in, "IndexBy<%s>(Shim, handle, startGiven, start, stopGiven, stop, value)" % item_in),
        "EnsureCapacity": ("int EnsureCapacity(IntPtr handle, int count)",
                           "EnsureCapacity<%s>(Shim, handle, count)" % t),
    }
    if kind == "List":
        table["MpRemoveItems"] = (table["MpRemoveItems"][0], "MpRemoveRun<%s>(Shim, handle, start, count, step)" % t)
    entry = table.get(name)
    if entry is None:
        return None
    return entry[0], "GenericLists." + entry[1]
