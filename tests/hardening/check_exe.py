#!/usr/bin/python3
"""Checks the shipped RestartRealname.exe as built: what Windows sees in its
headers, which DLLs it needs, and the resources it carries (manifest, version
block, icon).

    /usr/bin/python3 check_exe.py path/to/RestartRealname.exe [unittest args]

Uses Debian's python3-pefile, hence /usr/bin/python3.

MakerIdentity compares the maker's strings with the build's identity.json,
named by the environment variable RR_IDENTITY_FILE.

Signature reads RR_EXPECT_SIGNED (1: the build signs this exe, 0: it does
not) and verifies a signature with Debian's osslsigncode, trusting the root
certificate in RR_SIGN_CA_FILE when set (else the system's). SignedExe, run
for a signed exe only, compares the signer's name with RR_SIGNER_NAME when
set and changes single bytes to see the signature break.
"""
import json
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ET

import pefile

EXE = None  # set from the command line before the tests run

RT_ICON = 3
RT_GROUP_ICON = 14
RT_VERSION = 16
RT_MANIFEST = 24
LANG_NEUTRAL = 0

# DLLs every supported Windows has. Anything else (libstdc++, libgcc,
# libwinpthread, psapi, ...) would have to be shipped along or could be
# missing on the operator's machine.
SYSTEM_DLLS = {"kernel32.dll", "user32.dll", "gdi32.dll", "comctl32.dll",
               "msvcrt.dll", "advapi32.dll", "shell32.dll"}

# Functions that Windows XP SP3's own DLLs lack. A static import of any of
# them keeps the program from loading there at all; where the program can
# use one, it looks it up at run time. Names starting "K32" are the psapi
# functions that newer SDK headers route through kernel32.
NOT_ON_XP = {
    "QueryFullProcessImageNameA", "QueryFullProcessImageNameW",
    "SetDefaultDllDirectories", "AddDllDirectory", "RemoveDllDirectory",
    "GetTickCount64", "GetSystemTimePreciseAsFileTime", "GetCurrentProcessorNumber",
    "InitializeSRWLock", "AcquireSRWLockExclusive", "AcquireSRWLockShared",
    "ReleaseSRWLockExclusive", "ReleaseSRWLockShared",
    "TryAcquireSRWLockExclusive", "TryAcquireSRWLockShared",
    "InitializeConditionVariable", "SleepConditionVariableCS", "SleepConditionVariableSRW",
    "WakeConditionVariable", "WakeAllConditionVariable",
    "InitOnceExecuteOnce", "InitOnceBeginInitialize", "InitOnceComplete",
    "InitializeCriticalSectionEx", "CreateEventExA", "CreateEventExW",
    "CreateMutexExA", "CreateMutexExW", "CreateSemaphoreExW",
    "FlsAlloc", "FlsFree", "FlsGetValue", "FlsSetValue",
    "GetFileInformationByHandleEx", "SetFileInformationByHandle",
    "GetFinalPathNameByHandleA", "GetFinalPathNameByHandleW",
    "CreateSymbolicLinkA", "CreateSymbolicLinkW", "CancelIoEx",
    "LCMapStringEx", "CompareStringEx", "GetLocaleInfoEx", "GetUserDefaultLocaleName",
    "WaitOnAddress", "WakeByAddressSingle", "WakeByAddressAll",
    "SetProcessDPIAware", "SetProcessDpiAwarenessContext", "ChangeWindowMessageFilter",
    "ChangeWindowMessageFilterEx",
}

ASM_V1 = "urn:schemas-microsoft-com:asm.v1"
ASM_V3 = "urn:schemas-microsoft-com:asm.v3"

_pe_cache = {}


def load_pe():
    if EXE not in _pe_cache:
        _pe_cache[EXE] = pefile.PE(EXE)
    return _pe_cache[EXE]


def certificate_table():
    """(file offset, size) of the signature's certificate table, or None.
    Its directory entry holds a file offset, not an address in the image."""
    entry = load_pe().OPTIONAL_HEADER.DATA_DIRECTORY[
        pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_SECURITY"]]
    if entry.VirtualAddress == 0 and entry.Size == 0:
        return None
    return entry.VirtualAddress, entry.Size


def image_bytes():
    """The file without the certificate table: what the program is made of."""
    with open(EXE, "rb") as exe:
        data = exe.read()
    table = certificate_table()
    if table:
        data = data[:table[0]] + data[table[0] + table[1]:]
    return data


def verify(path):
    """osslsigncode's verdict on the file: (exit code, output)."""
    command = ["osslsigncode", "verify"]
    ca_file = os.environ.get("RR_SIGN_CA_FILE", "")
    if ca_file:
        command += ["-CAfile", ca_file]
    run = subprocess.run(command + ["-in", path], capture_output=True, timeout=60)
    return run.returncode, (run.stdout + run.stderr).decode("utf-8", "replace")


def version_strings():
    """The version block's first string table, or None."""
    for file_info in getattr(load_pe(), "FileInfo", None) or []:
        for block in file_info:
            if getattr(block, "Key", None) == b"StringFileInfo":
                return block.StringTable[0].entries
    return None


def resource_entries(pe, type_id):
    """(name or id, language, bytes) of every resource of one type."""
    found = []
    root = getattr(pe, "DIRECTORY_ENTRY_RESOURCE", None)
    if root is None:
        return found
    for rtype in root.entries:
        if rtype.id != type_id:
            continue
        for entry in rtype.directory.entries:
            key = str(entry.name) if entry.name is not None else entry.id
            for lang in entry.directory.entries:
                data = lang.data.struct
                found.append((key, lang.id,
                              pe.get_data(data.OffsetToData, data.Size)))
    return found


def local_name(tag):
    return tag.rsplit("}", 1)[-1]


class Header(unittest.TestCase):
    """What the loader reads before running a line of the program."""

    def test_fields(self):
        pe = load_pe()
        cases = [
            ("optional header magic (PE32, not PE32+)",
             pe.OPTIONAL_HEADER.Magic, pefile.OPTIONAL_HEADER_MAGIC_PE),
            ("machine", pe.FILE_HEADER.Machine,
             pefile.MACHINE_TYPE["IMAGE_FILE_MACHINE_I386"]),
            ("subsystem", pe.OPTIONAL_HEADER.Subsystem,
             pefile.SUBSYSTEM_TYPE["IMAGE_SUBSYSTEM_WINDOWS_GUI"]),
        ]
        for what, actual, expected in cases:
            with self.subTest(what):
                self.assertEqual(actual, expected)

    def test_not_large_address_aware(self):
        # With the flag, a process block above 2 GB would read as negative
        # and the Windows identification would take it for Windows 9x.
        characteristics = load_pe().FILE_HEADER.Characteristics
        self.assertFalse(characteristics
                         & pefile.IMAGE_CHARACTERISTICS["IMAGE_FILE_LARGE_ADDRESS_AWARE"])

    def test_dll_characteristics(self):
        flags = load_pe().OPTIONAL_HEADER.DllCharacteristics
        for name in ("IMAGE_DLLCHARACTERISTICS_DYNAMIC_BASE",
                     "IMAGE_DLLCHARACTERISTICS_NX_COMPAT"):
            with self.subTest(name):
                bit = pefile.DLL_CHARACTERISTICS[name]
                self.assertTrue(flags & bit, "0x%04X lacks %s" % (flags, name))

    def test_relocations_kept_for_dynamic_base(self):
        # DYNAMIC_BASE without a relocation table cannot be moved, so the
        # flag would promise nothing.
        pe = load_pe()
        reloc = pe.OPTIONAL_HEADER.DATA_DIRECTORY[
            pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_BASERELOC"]]
        self.assertGreater(reloc.Size, 0)
        self.assertFalse(pe.FILE_HEADER.Characteristics
                         & pefile.IMAGE_CHARACTERISTICS["IMAGE_FILE_RELOCS_STRIPPED"])


class Imports(unittest.TestCase):
    """Only DLLs of Windows itself; the C++ runtime is linked in."""

    def imported_dlls(self):
        pe = load_pe()
        dlls = []
        for attr in ("DIRECTORY_ENTRY_IMPORT", "DIRECTORY_ENTRY_DELAY_IMPORT"):
            for entry in getattr(pe, attr, []):
                dlls.append(entry.dll.decode("ascii", "replace").lower())
        return dlls

    def test_has_imports(self):
        # An empty list would make the other checks pass for nothing.
        self.assertIn("kernel32.dll", self.imported_dlls())

    def test_only_system_dlls(self):
        for dll in self.imported_dlls():
            with self.subTest(dll):
                self.assertIn(dll, SYSTEM_DLLS)

    def test_no_runtime_or_psapi(self):
        for prefix in ("libstdc++", "libgcc", "libwinpthread", "psapi"):
            with self.subTest(prefix):
                self.assertFalse([d for d in self.imported_dlls() if d.startswith(prefix)])

    def test_nothing_windows_xp_lacks(self):
        pe = load_pe()
        imported = [symbol.name.decode("ascii", "replace")
                    for entry in getattr(pe, "DIRECTORY_ENTRY_IMPORT", [])
                    for symbol in entry.imports if symbol.name]
        self.assertIn("GetModuleFileNameA", imported)  # the list was read
        newer = [name for name in imported
                 if name in NOT_ON_XP or name.startswith("K32")]
        self.assertEqual(newer, [])


class NoTestCode(unittest.TestCase):
    """The test build's injection points and trace read RR_INJECT and
    RR_TRACE; the shipped exe names neither."""

    def test_no_test_variables(self):
        with open(EXE, "rb") as exe:
            data = exe.read()  # a signature's certificates included
        for name in (b"RR_INJECT", b"RR_TRACE"):
            with self.subTest(name):
                self.assertNotIn(name, data)


class Manifest(unittest.TestCase):
    """The embedded manifest: identity, common controls 6, administrator
    rights, and nothing that changes how Windows scales or treats it."""

    @classmethod
    def setUpClass(cls):
        entries = resource_entries(load_pe(), RT_MANIFEST)
        cls.entries = entries
        cls.root = None
        if len(entries) == 1:
            cls.root = ET.fromstring(entries[0][2])

    def setUp(self):
        if self.root is None:
            self.fail("expected one manifest resource, found %r"
                      % [(k, lang) for k, lang, _ in self.entries])

    def test_one_resource_id_1_language_neutral(self):
        self.assertEqual([(k, lang) for k, lang, _ in self.entries], [(1, LANG_NEUTRAL)])

    def test_root(self):
        self.assertEqual(self.root.tag, "{%s}assembly" % ASM_V1)
        self.assertEqual(self.root.get("manifestVersion"), "1.0")

    def test_attributes(self):
        v1 = {"v1": ASM_V1}
        v3 = {"v3": ASM_V3}
        cases = [
            ("own identity", "v1:assemblyIdentity", v1,
             {"type": "win32", "name": "RestartRealname", "version": "5.2.0.0",
              "processorArchitecture": "x86"}),
            ("common controls 6",
             "v1:dependency/v1:dependentAssembly/v1:assemblyIdentity", v1,
             {"type": "win32", "name": "Microsoft.Windows.Common-Controls",
              "version": "6.0.0.0", "processorArchitecture": "x86",
              "publicKeyToken": "6595b64144ccf1df", "language": "*"}),
            ("execution level",
             "v3:trustInfo/v3:security/v3:requestedPrivileges/v3:requestedExecutionLevel", v3,
             {"level": "requireAdministrator", "uiAccess": "false"}),
        ]
        for what, path, ns, attributes in cases:
            with self.subTest(what):
                found = self.root.findall(path, ns)
                self.assertEqual(len(found), 1, path)
                self.assertEqual(dict(found[0].attrib), attributes)

    def test_single_dependency(self):
        self.assertEqual(len(self.root.findall("{%s}dependency" % ASM_V1)), 1)

    def test_absent_elements(self):
        names = {local_name(element.tag) for element in self.root.iter()}
        for unwanted in ("dpiAware", "dpiAwareness", "compatibility", "supportedOS"):
            with self.subTest(unwanted):
                self.assertNotIn(unwanted, names)


class VersionBlock(unittest.TestCase):
    """The version resource Explorer shows under the file's properties."""

    def pe(self):
        pe = load_pe()
        if not getattr(pe, "VS_FIXEDFILEINFO", None):
            self.fail("no version resource")
        return pe

    def test_one_resource(self):
        self.assertEqual(len(resource_entries(load_pe(), RT_VERSION)), 1)

    def test_fixed_part(self):
        fixed = self.pe().VS_FIXEDFILEINFO[0]
        version = (1 << 16, 1)  # 1.0.0.1 as MS, LS
        cases = [
            ("signature", fixed.Signature, 0xFEEF04BD),
            ("FileVersion", (fixed.FileVersionMS, fixed.FileVersionLS), version),
            ("ProductVersion", (fixed.ProductVersionMS, fixed.ProductVersionLS), version),
            ("FileFlagsMask", fixed.FileFlagsMask, 0x3F),
            ("FileFlags", fixed.FileFlags, 0),
            ("FileOS", fixed.FileOS, 0x4),     # VOS__WINDOWS32
            ("FileType", fixed.FileType, 0x1),  # VFT_APP
        ]
        for what, actual, expected in cases:
            with self.subTest(what):
                self.assertEqual(actual, expected)

    def blocks(self, key):
        found = []
        for file_info in self.pe().FileInfo:
            for block in file_info:
                if getattr(block, "Key", None) == key:
                    found.append(block)
        return found

    def test_string_table(self):
        infos = self.blocks(b"StringFileInfo")
        self.assertEqual(len(infos), 1)
        tables = infos[0].StringTable
        self.assertEqual([t.LangID for t in tables], [b"080404b0"])
        strings = tables[0].entries
        for key, value in ((b"FileVersion", b"1,0,0,1"), (b"ProductVersion", b"1,0,0,1")):
            with self.subTest(key):
                self.assertEqual(strings.get(key), value)
        for key in (b"CompanyName", b"FileDescription", b"LegalCopyright", b"ProductName"):
            with self.subTest(key):
                self.assertTrue(strings.get(key, b"").strip(), "missing or empty")

    def test_translation(self):
        infos = self.blocks(b"VarFileInfo")
        self.assertEqual(len(infos), 1)
        variables = infos[0].Var
        self.assertEqual(len(variables), 1)
        # pefile renders the pair as "0x<lang> 0x<codepage>".
        pair = [int(x, 16) for x in variables[0].entry[b"Translation"].split()]
        self.assertEqual(pair, [0x0804, 0x04B0])


class MakerIdentity(unittest.TestCase):
    """The maker's strings as configured for this build: the version block's
    four names and the fault report's support line, which the program shows
    through the A functions, so in code page 936 bytes."""

    SUPPORT_LABEL = "技术支持:   "
    DEFAULT_SUPPORT_HOST = "support.restart-realname.example"

    @classmethod
    def setUpClass(cls):
        path = os.environ.get("RR_IDENTITY_FILE", "")
        cls.expected = None
        if path:
            with open(path, encoding="utf-8") as file:
                cls.expected = json.load(file, strict=False)

    def setUp(self):
        if self.expected is None:
            self.fail("RR_IDENTITY_FILE does not name the build's identity.json")

    def strings(self):
        strings = version_strings()
        if strings is None:
            self.fail("no StringFileInfo")
        return strings

    def test_version_strings(self):
        # pefile hands the resource's UTF-16 strings back as UTF-8.
        strings = self.strings()
        for key in ("CompanyName", "FileDescription", "LegalCopyright", "ProductName"):
            with self.subTest(key):
                self.assertEqual(strings.get(key.encode(), b"").decode("utf-8"), self.expected[key])

    def test_support_line_in_code_page_936(self):
        data = image_bytes()
        line = (self.SUPPORT_LABEL + self.expected["support_host"]).encode("gbk")
        self.assertEqual(data.count(line + b"\0"), 1, line)

    def test_no_default_support_host_when_branded(self):
        if self.expected["support_host"] == self.DEFAULT_SUPPORT_HOST:
            self.skipTest("built with the default support host")
        with open(EXE, "rb") as file:
            found = self.DEFAULT_SUPPORT_HOST.encode() in file.read()
        self.assertFalse(found, "the default support host is in the exe")


class Signature(unittest.TestCase):
    """An Authenticode signature where the build signs, none where it does
    not; the certificate table, when there, ends the file."""

    def setUp(self):
        expected = os.environ.get("RR_EXPECT_SIGNED", "")
        if expected not in ("0", "1"):
            self.fail("RR_EXPECT_SIGNED is not 0 or 1: %r" % expected)
        self.expect_signed = expected == "1"

    def test_present_as_configured(self):
        self.assertEqual(certificate_table() is not None, self.expect_signed,
                         "certificate table: %r" % (certificate_table(),))

    def test_nothing_after_the_image_but_the_certificate_table(self):
        # Bytes appended to the image are neither loaded nor, past the
        # table, signed; the file-wide checks above read them all.
        size = os.path.getsize(EXE)
        end_of_image = load_pe().get_overlay_data_start_offset() or size
        table = certificate_table()
        if table is None:
            self.assertEqual(end_of_image, size)
            return
        offset, length = table
        cases = [("starts where the image ends", offset, end_of_image),
                 ("8-byte aligned", offset % 8, 0),
                 ("ends the file", offset + length, size)]
        for what, actual, expected in cases:
            with self.subTest(what):
                self.assertEqual(actual, expected)

    def test_verifies_with_sha256(self):
        code, output = verify(EXE)
        if not self.expect_signed:
            self.assertNotEqual(code, 0, output)
            self.assertIn("No signature found", output)
            return
        self.assertEqual(code, 0, output)
        self.assertIn("Signature verification: ok", output)
        self.assertIn("Number of verified signatures: 1", output)
        self.assertRegex(output, r"Message digest algorithm\s*: SHA256")


def signer_name(output):
    """The common name in the signer's subject line of osslsigncode's
    output, which writes bytes beyond ASCII as \\xNN."""
    found = re.search(r"Signer's certificate:.*?Subject: ([^\n]*)", output, re.S)
    if not found:
        return None
    subject = re.sub(rb"\\x([0-9A-Fa-f]{2})", lambda m: bytes([int(m.group(1), 16)]),
                     found.group(1).encode("utf-8"))
    common_name = re.search(r"/CN=(.*?)(?=/[A-Za-z]+=|$)", subject.decode("utf-8"))
    return common_name.group(1) if common_name else None


class SignedExe(unittest.TestCase):
    """Who signed, and what the signature covers: the code, the branded
    strings and the request for administrator rights."""

    def setUp(self):
        if certificate_table() is None:
            self.fail("the exe is not signed")

    def test_signer_name(self):
        code, output = verify(EXE)
        self.assertEqual(code, 0, output)
        name = signer_name(output)
        self.assertTrue(name, output)
        expected = os.environ.get("RR_SIGNER_NAME", "")
        if expected:
            self.assertEqual(name, expected)

    def test_one_changed_byte_breaks_it(self):
        pe = load_pe()
        data = image_bytes()
        label = MakerIdentity.SUPPORT_LABEL.encode("gbk")
        company = (version_strings() or {}).get(b"CompanyName", b"").decode("utf-8")
        # Offsets of the changed byte; -1 (or 0, for an empty name) where the
        # bytes were not found.
        support_host = data.find(label)
        if support_host >= 0:
            support_host += len(label)
        cases = [
            ("nothing changed", None),
            ("the code at the entry point",
             pe.get_offset_from_rva(pe.OPTIONAL_HEADER.AddressOfEntryPoint)),
            ("the company name in the version block", data.find(company.encode("utf-16-le"))),
            ("the support host on the fault report", support_host),
            ("the request for administrator rights", data.find(b"requireAdministrator")),
        ]
        with tempfile.TemporaryDirectory() as folder:
            for what, offset in cases:
                with self.subTest(what):
                    copy = os.path.join(folder, "changed.exe")
                    shutil.copyfile(EXE, copy)
                    if offset is not None:
                        self.assertGreater(offset, 0, "not found")
                        with open(copy, "r+b") as file:
                            file.seek(offset)
                            byte = file.read(1)[0]
                            file.seek(offset)
                            file.write(bytes([byte ^ 0x01]))
                    code, output = verify(copy)
                    if offset is None:
                        self.assertEqual(code, 0, output)
                    else:
                        self.assertNotEqual(code, 0, output)
                        self.assertIn("MISMATCH", output)


class Icon(unittest.TestCase):
    """DEFAULT_ICON: one 48x48 image in 32 bits per pixel."""

    @classmethod
    def setUpClass(cls):
        pe = load_pe()
        cls.groups = resource_entries(pe, RT_GROUP_ICON)
        cls.images = {key: data for key, _, data in resource_entries(pe, RT_ICON)}

    def group(self):
        matching = [data for key, lang, data in self.groups
                    if key == "DEFAULT_ICON" and lang == LANG_NEUTRAL]
        self.assertEqual(len(matching), 1,
                         "groups: %r" % [(k, lang) for k, lang, _ in self.groups])
        return matching[0]

    def entries(self):
        data = self.group()
        reserved, kind, count = struct.unpack_from("<HHH", data, 0)
        self.assertEqual((reserved, kind), (0, 1))  # 1: icons, not cursors
        self.assertEqual(len(data), 6 + 14 * count)
        return [struct.unpack_from("<BBBBHHIH", data, 6 + 14 * i) for i in range(count)]

    def test_one_image_48x48_32bpp(self):
        entries = self.entries()
        self.assertEqual(len(entries), 1)
        width, height, _, _, _, bits, size, image_id = entries[0]
        cases = [("width", width, 48), ("height", height, 48), ("bits per pixel", bits, 32)]
        for what, actual, expected in cases:
            with self.subTest(what):
                self.assertEqual(actual, expected)
        # The image the group points at exists and is what the group says.
        self.assertIn(image_id, self.images)
        image = self.images[image_id]
        self.assertEqual(len(image), size)
        header_size, dib_width, dib_height, _, dib_bits = struct.unpack_from("<IiiHH", image, 0)
        self.assertEqual(header_size, 40)  # BITMAPINFOHEADER
        self.assertEqual((dib_width, dib_height, dib_bits), (48, 96, 32))  # XOR and AND mask


def load_tests(loader, tests, pattern):
    """Every class; SignedExe for a signed exe only (Signature checks that
    the exe is signed exactly when the build signs it)."""
    if certificate_table() is not None:
        return tests
    return unittest.TestSuite(test for case in tests for test in case
                              if not isinstance(test, SignedExe))


def main():
    global EXE
    if len(sys.argv) < 2:
        sys.exit("usage: check_exe.py path/to/RestartRealname.exe [unittest args]")
    EXE = sys.argv[1]
    unittest.main(argv=[sys.argv[0]] + sys.argv[2:], verbosity=2)


if __name__ == "__main__":
    main()
