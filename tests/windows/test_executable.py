"""The Windows program's executable as Windows reads it: a windowed program, with the reader's
icon, a manifest that asks for what the program needs, and a version resource from the build's
settings; and the installer's manifest and texts. CTest names the executable, the installer and
those settings in the environment."""

import lzma
import os
import struct
import xml.etree.ElementTree as ElementTree

import pefile
import pytest

RT_ICON, RT_VERSION, RT_MANIFEST = 3, 16, 24
ASM_V1 = "{urn:schemas-microsoft-com:asm.v1}"
ASM_V3 = "{urn:schemas-microsoft-com:asm.v3}"
COMPATIBILITY = "{urn:schemas-microsoft-com:compatibility.v1}"
SETTINGS_2016 = "{http://schemas.microsoft.com/SMI/2016/WindowsSettings}"
SETTINGS_2005 = "{http://schemas.microsoft.com/SMI/2005/WindowsSettings}"
WINDOWS_10_AND_11 = "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"


@pytest.fixture(scope="module")
def program():
    return pefile.PE(os.environ["PELMARO_PROGRAM"])


@pytest.fixture(scope="module")
def installer():
    return pefile.PE(os.environ["PELMARO_INSTALLER"])


def installer_texts(path):
    """The strings of an NSIS installer (its header, which holds every text it can show), as
    one text. The header leads the solid LZMA stream that follows the installer's first header,
    itself led by its length."""
    with open(path, "rb") as file:
        data = file.read()
    first = data.find(b"\xef\xbe\xad\xdeNullsoftInst") - 4
    assert first >= 0
    header_length = struct.unpack_from("<I", data, first + 20)[0]
    stream = data[first + 28:]
    properties = stream[0]
    decoder = lzma.LZMADecompressor(lzma.FORMAT_RAW, filters=[{
        "id": lzma.FILTER_LZMA1, "dict_size": struct.unpack_from("<I", stream, 1)[0],
        "lc": properties % 9, "lp": properties // 9 % 5, "pb": properties // 45}])
    header = decoder.decompress(stream[5:], max_length=4 + header_length)
    assert struct.unpack_from("<I", header)[0] == header_length
    return header[4:].decode("utf-16-le", errors="replace")


def resources(program, kind):
    """The data of every resource of the given type, in every language."""
    for entry in program.DIRECTORY_ENTRY_RESOURCE.entries:
        if entry.id == kind:
            return [program.get_data(language.data.struct.OffsetToData,
                                     language.data.struct.Size)
                    for name in entry.directory.entries
                    for language in name.directory.entries]
    return []


def test_a_windowed_program_with_no_console(program):
    assert program.OPTIONAL_HEADER.Subsystem == \
        pefile.SUBSYSTEM_TYPE["IMAGE_SUBSYSTEM_WINDOWS_GUI"]


# The sizes Windows asks for at 100 % to 200 % and beyond: title bar and task bar, Explorer's
# views, the Start menu's large tiles (256 px).
ICON_SIZES = [16, 20, 24, 32, 40, 48, 64, 256]
PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"


def icon_image_size(image):
    """Width and height of one image of an icon: a PNG (Windows' own 256 px ones) or a
    bitmap whose header gives twice the height (the picture and its mask)."""
    if image.startswith(PNG_SIGNATURE):
        return struct.unpack_from(">II", image, 16)
    header, width, height = struct.unpack_from("<Iii", image)
    assert header == 40, header
    return width, height // 2


def test_the_readers_icon_in_every_size(program):
    with open(os.environ["PELMARO_ICON"], "rb") as file:
        icon = file.read()
    _, kind, count = struct.unpack_from("<HHH", icon)
    assert kind == 1
    images = []
    for index in range(count):
        size, offset = struct.unpack_from("<II", icon, 6 + 16 * index + 8)
        images.append(icon[offset:offset + size])
    sizes = sorted(icon_image_size(image) for image in images)
    assert sizes == [(size, size) for size in ICON_SIZES]
    # Every image has colour and transparency of its own: 32 bits a pixel or a PNG with alpha.
    for image in images:
        if image.startswith(PNG_SIGNATURE):
            assert image[25] == 6, "the 256 px PNG is not RGBA"
        else:
            assert struct.unpack_from("<H", image, 14)[0] == 32
    assert sorted(resources(program, RT_ICON)) == sorted(images)


def test_the_manifest(program):
    [manifest] = resources(program, RT_MANIFEST)
    root = ElementTree.fromstring(manifest)
    level = root.find(f"{ASM_V3}trustInfo/{ASM_V3}security/{ASM_V3}requestedPrivileges/"
                      f"{ASM_V3}requestedExecutionLevel")
    assert (level.get("level"), level.get("uiAccess")) == ("asInvoker", "false")
    controls = root.find(f"{ASM_V1}dependency/{ASM_V1}dependentAssembly/{ASM_V1}assemblyIdentity")
    assert (controls.get("name"), controls.get("version")) == \
        ("Microsoft.Windows.Common-Controls", "6.0.0.0")
    systems = [system.get("Id") for system in
               root.iter(f"{COMPATIBILITY}supportedOS")]
    assert systems == [WINDOWS_10_AND_11]
    awareness = root.find(f"{ASM_V3}application/{ASM_V3}windowsSettings/"
                          f"{SETTINGS_2016}dpiAwareness")
    assert awareness.text.split(",")[0].strip() == "PerMonitorV2"


def test_the_version_resource_from_the_settings(program):
    major, minor = (int(part) for part in os.environ["PELMARO_VERSION"].split(".")[:2])
    fixed = program.VS_FIXEDFILEINFO[0]
    assert (fixed.FileVersionMS, fixed.FileVersionLS) == (major << 16 | minor, 0)
    assert (fixed.ProductVersionMS, fixed.ProductVersionLS) == (major << 16 | minor, 0)
    [table] = [table for info in program.FileInfo[0] if hasattr(info, "StringTable")
               for table in info.StringTable]
    assert table.LangID == b"040E04B0"  # Hungarian, in UTF-16
    strings = {key.decode(): value.decode() for key, value in table.entries.items()}
    product, maker = os.environ["PELMARO_PRODUCT_NAME"], os.environ["PELMARO_MAKER_NAME"]
    version = f"{major}.{minor}.0.0"
    assert strings == {
        "CompanyName": maker, "FileDescription": product, "FileVersion": version,
        "InternalName": "pelmaro", "LegalCopyright": "© " + maker,
        "OriginalFilename": "pelmaro.exe", "ProductName": product, "ProductVersion": version,
    }


def test_the_installers_manifest(installer):
    """Sharp on a scaled screen, as the program is, and for the systems the program runs on."""
    [manifest] = resources(installer, RT_MANIFEST)
    root = ElementTree.fromstring(manifest)
    systems = [system.get("Id") for system in root.iter(f"{COMPATIBILITY}supportedOS")]
    assert systems == [WINDOWS_10_AND_11]
    aware = root.find(f"{ASM_V3}application/{ASM_V3}windowsSettings/{SETTINGS_2005}dpiAware")
    assert aware is not None and aware.text == "true"


def test_the_installer_speaks_of_the_product_not_of_nsis():
    texts = installer_texts(os.environ["PELMARO_INSTALLER"])
    assert "Nullsoft Install System" not in texts
    assert f"{os.environ['PELMARO_PRODUCT_NAME']} {os.environ['PELMARO_VERSION']}" in texts
    # The message of a running reader, as a check that the texts were read at all.
    assert "most fut" in texts
