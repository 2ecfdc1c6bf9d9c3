// Files in and out of the page: bytes to and from base64 (for the browser's storage and the
// file:// scripts), the names a picked file runs under in a module, and downloads. Nothing
// leaves the browser. A classic script: sets quib.files (also under Node, for its test).
"use strict";
(function (quib) {
  function fromBase64(text) {
    const binary = atob(text);
    const bytes = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
    return bytes;
  }

  function toBase64(bytes) {
    let binary = "";
    for (let i = 0; i < bytes.length; i += 8192) {
      binary += String.fromCharCode.apply(null, bytes.subarray(i, i + 8192));
    }
    return btoa(binary);
  }

  function sameBytes(a, b) {
    if (a.length !== b.length) return false;
    for (let i = 0; i < a.length; ++i) if (a[i] !== b[i]) return false;
    return true;
  }

  // How many bytes of a differ from b (those past the shorter one's end counted too).
  function bytesDiffering(a, b) {
    let count = Math.abs(a.length - b.length);
    for (let i = 0; i < Math.min(a.length, b.length); ++i) if (a[i] !== b[i]) ++count;
    return count;
  }

  // The name without its last extension ("camp.chl" -> "camp"; ".chl" stays).
  const baseName = (name) => name.replace(/(.)\.[^.]*$/, "$1");

  // name, or name + extension when it has no extension of that kind (case ignored).
  function withExtension(name, extension) {
    return name.toLowerCase().endsWith(extension.toLowerCase()) ? name : name + extension;
  }

  // The name a picked file is given in a module's folder: the picked name where the module's
  // file system holds it as one file and a command line carries it whole; else one of the
  // page's own, close to it. The page shows and downloads the picked name either way.
  const OWN_NAME = "campaign.chl";
  function runName(picked) {
    let name = String(picked).replace(/[\/\0]/g, "_");
    // A command line cannot carry blanks (code 32 or below) at a word's ends.
    name = name.replace(/^[\x00-\x20]+|[\x00-\x20]+$/g, "");
    if (name === "" || name === "." || name === "..") return OWN_NAME;
    return name;
  }

  // The word that reaches a program as the file name, never as an option or a request.
  const argument = (name) => (name.startsWith("-") ? "./" + name : name);

  // A folder name for a second file whose name another already has: "other", else "other-2"..
  function freeFolder(base, taken) {
    const names = new Set(taken);
    if (!names.has(base)) return base;
    for (let n = 2; ; ++n) if (!names.has(base + "-" + n)) return base + "-" + n;
  }

  // Offers bytes as a download named name. The page cannot learn whether it landed.
  function download(name, bytes) {
    const link = document.createElement("a");
    link.href = URL.createObjectURL(new Blob([bytes], { type: "application/octet-stream" }));
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 60000);
  }

  async function bytesOf(file) {
    return new Uint8Array(await file.arrayBuffer());
  }

  quib.files = {
    fromBase64, toBase64, sameBytes, bytesDiffering, baseName, withExtension, runName, OWN_NAME,
    argument, freeFolder, download, bytesOf,
  };
})(globalThis.quib = globalThis.quib || {});
