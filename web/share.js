// Share codes on the page: the Share button's link (the page's address with the code after
// '#', a part of the address a browser never sends to a server; from file://, where an address
// leads to a file on one machine, the code alone), its copy to the clipboard, and the offer of
// the campaign a link's fragment or a pasted code holds, opened as SHARED_NAME. The codec is
// the toolbox module's (its share and unshare commands, each run in an instance of its own):
// the page never reads a code itself, and a code the module refuses shows the module's line.
// A classic script: sets quib.share (also under Node, for its test).
"use strict";
(function (quib) {
  // The name a shared campaign opens under: a code carries no name.
  const SHARED_NAME = "shared.chl";

  // The link that shares code from the page at href: href without its fragment, then '#' and
  // the code; from file: the code alone.
  function linkOf(href, code) {
    const url = new URL(href);
    if (url.protocol === "file:") return code;
    url.hash = "";
    return url.href + "#" + code;
  }

  // The text a fragment (location.hash, "#..." or "") carries, its percent escapes undone (a
  // chat client may escape a blank it added) and its ends trimmed; "" for none. Whether it is
  // a share code is the module's to say.
  function codeOfFragment(hash) {
    let text = String(hash).replace(/^#/, "");
    try {
      text = decodeURIComponent(text);
    } catch (error) {
      // A stray '%': left as it came, for the module to refuse.
    }
    return text.trim();
  }

  // The code in what the user pasted: the fragment of a link, else the text itself.
  function codeOfPasted(text) {
    const at = String(text).indexOf("#");
    return at >= 0 ? codeOfFragment(String(text).slice(at)) : String(text).trim();
  }

  // The offer's button, and whether it may open the campaign now: never while the editor runs,
  // whose edits (saved or not) it would otherwise replace on the screen.
  function offerOf(name, editing) {
    return {
      words: "Open the shared campaign " + name,
      enabled: !editing,
      note: editing ? "The editor runs: it opens once you leave the editor (S saves, Q " +
          "quits), and the edits there are not touched." : "",
    };
  }

  // Copies text to the clipboard where the browser lets the page. Resolves to "" once copied,
  // else why not, in words.
  async function copy(navigator, text) {
    const clipboard = navigator ? navigator.clipboard : undefined;
    if (!clipboard || typeof clipboard.writeText !== "function") {
      return "this browser gives the page no clipboard here";
    }
    try {
      await clipboard.writeText(text);
      return "";
    } catch (error) {
      return "the browser refused it (" + (error && error.message ? error.message : error) + ")";
    }
  }

  // The line after a copy of what ("link" or "code"): refused as copy() gives it.
  function copiedWords(what, refused) {
    if (refused === "") return "The " + what + " is copied: paste it where you share it.";
    return "The " + what + " is not copied: " + refused + ". Select it in the field and copy it.";
  }

  // The page's side, over the views' hooks:
  //   window; quibchl(args, files, back) a toolbox run; toolbox(work) runs work as a button's
  //   command; needCurrent() the current campaign as edited; showOutput(text, status);
  //   editing() whether the editor runs; open(name, bytes) runs the editor on a campaign, false
  //   when it cannot now (the editor runs, or a command).
  function wire({ window, quibchl, toolbox, needCurrent, showOutput, editing, open }) {
    const document = window.document;
    const $ = (id) => document.getElementById(id);
    const what = window.location.protocol === "file:" ? "code" : "link";

    function copyShown() {
      return copy(window.navigator, $("share-link").value).then((refused) => {
        $("share-note").textContent = copiedWords(what, refused);
        if (refused !== "") $("share-link").select();
      });
    }
    $("share").addEventListener("click", () => toolbox(async () => {
      const camp = needCurrent();
      const result = await quibchl(["share", quib.files.argument(camp.file)],
                                   { [camp.file]: camp.bytes }, []);
      showOutput(result.text, result.status);
      if (result.status !== 0) return;
      $("share-link").value = linkOf(window.location.href, result.stdout.trim());
      $("share-made").hidden = false;
      await copyShown();
    }));
    $("share-copy").addEventListener("click", () => copyShown());

    // --- The offer. ---------------------------------------------------------------------------
    let offered = null;  // the campaign offered: its bytes, as the module wrote them
    let asked = 0;       // the latest code asked about: an older answer is dropped
    function showOffer() {
      const offer = offerOf(SHARED_NAME, editing());
      $("share-open").textContent = offer.words;
      $("share-open").disabled = !offer.enabled;
      $("share-offer-note").textContent = offer.note;
    }
    // Shows the offer of bytes, or (bytes null) line: why there is none.
    function showAnswer(bytes, line) {
      offered = bytes;
      $("share-offer").dataset.state = bytes !== null ? "offered" : "refused";
      $("share-refused").textContent = line;
      $("share-open").hidden = bytes === null;
      $("share-offer-note").hidden = bytes === null;
      if (bytes !== null) showOffer();
      $("share-offer").hidden = false;
    }
    // Offers the campaign in code ("": none), read by the module.
    async function offerCode(code) {
      const ask = ++asked;
      offered = null;
      $("share-offer").hidden = true;
      if (code === "") return;
      let result;
      try {
        result = await quibchl(["unshare", "--", code, SHARED_NAME], {}, [SHARED_NAME]);
      } catch (error) {
        result = { status: 1, text: (error.text || "") + "The toolbox stopped: " +
                   (error && error.message ? error.message : error) + ".", files: {} };
      }
      if (ask !== asked) return;
      const bytes = result.files[SHARED_NAME];
      if (result.status === 0 && bytes !== undefined) showAnswer(bytes, "");
      else showAnswer(null, result.text.trim());
    }
    $("share-open").addEventListener("click", () => {
      if (offered === null || editing() || !open(SHARED_NAME, offered)) return;
      offered = null;
      $("share-offer").hidden = true;
    });
    $("share-paste-open").addEventListener("click", () => {
      const code = codeOfPasted($("share-paste").value);
      if (code !== "") offerCode(code);
      else showAnswer(null, "Paste a share code or a link first.");
    });
    $("share-paste").addEventListener("keydown", (event) => {
      if (event.key === "Enter") $("share-paste-open").click();
    });
    window.addEventListener("hashchange", () => offerCode(codeOfFragment(window.location.hash)));
    // The offer's button follows the view: the editor starting or ending.
    new window.MutationObserver(() => { if (offered !== null) showOffer(); })
        .observe(document.body, { attributes: true, attributeFilter: ["data-view"] });
    offerCode(codeOfFragment(window.location.hash));
  }

  quib.share = { SHARED_NAME, linkOf, codeOfFragment, codeOfPasted, offerOf, copy, copiedWords,
                 wire };
})(globalThis.quib = globalThis.quib || {});
