// How the page loads a module: its script and its compiled wasm; over HTTP the wasm is fetched
// and compiles while it downloads, from file://, where nothing can be fetched, a script of its
// own holds it as base64 (window.quibWasm[script]). The build puts this script, after the
// constants, inline in the page's head, where it starts loading the editor at once: its files
// are asked for with the page's first requests, not once the page's own script has run (the
// editor's script is named in the head itself).
// A classic script: sets quib.loader: browserLoader(window), and in a page its loader, page
// ({ compile(script), factory(name) }).
"use strict";
(function (quib) {
  function browserLoader(window) {
    const document = window.document;
    const fromFile = window.location.protocol === "file:";
    // A script the page names in its head (the editor's, deferred: run in order with the
    // page's, not whenever it arrives) is waited for the first time it is asked for; any other,
    // or that one again after it failed, is added to the head.
    const named = new Set(Array.from(document.querySelectorAll("script[src]"),
                                     (script) => script.getAttribute("src")));
    function loadScript(src) {
      return new Promise((resolve, reject) => {
        let script = null;
        if (named.delete(src)) script = document.querySelector('script[src="' + src + '"]');
        const adding = script === null;
        if (adding) {
          script = document.createElement("script");
          script.src = src;
        }
        script.addEventListener("load", () => resolve());
        script.addEventListener("error", () => reject(new Error("cannot load " + src)));
        if (adding) document.head.appendChild(script);
      });
    }
    function load(name) {
      // The module's script and its wasm come side by side.
      const script = loadScript(name + ".js");
      let module;
      if (fromFile) {
        module = loadScript(name + ".wasm.js").then(() => {
          const bytes = quib.files.fromBase64(window.quibWasm[name]);
          delete window.quibWasm[name];
          return WebAssembly.compile(bytes);
        });
      } else {
        module = window.fetch(name + ".wasm").then((response) => {
          if (!response.ok) throw new Error("cannot load " + name + ".wasm: " + response.status);
          // A host that serves .wasm under another type: compiled once it is all here.
          const copy = response.clone();
          return WebAssembly.compileStreaming(response).catch(
            () => copy.arrayBuffer().then((bytes) => WebAssembly.compile(bytes)));
        });
      }
      return Promise.all([script, module]).then(([, compiled]) => compiled);
    }
    // Each module loaded once; a load that failed is tried again by the next use.
    const loaded = {};
    return {
      compile(name) {
        if (!loaded[name]) {
          loaded[name] = load(name);
          loaded[name].catch(() => delete loaded[name]);
        }
        return loaded[name];
      },
      factory: (name) => window[name],
    };
  }

  quib.loader = { browserLoader };
  if (typeof window !== "undefined" && window.document) {
    quib.loader.page = browserLoader(window);
    // The editor at once; a failure is said where it is used.
    quib.loader.page.compile(quib.constants.modules.editor.script).catch(() => {});
  }
})(globalThis.quib = globalThis.quib || {});
