// A quick look at the built page in headless Chromium, opened from file:// (no server):
//   node tests/web/page_smoke.js build-web/page   (puppeteer-core from tests/web/node_modules,
//                                                     which tools/setup --tests installs)
// The editor's first screen, a key, Save & Quit downloading the campaign, a file of the wrong
// size refused in #message, and an install into a copy of a game downloaded under its name.
// Exits 1 on the first thing that is not so. Leaves nothing behind (its folder is removed).
"use strict";
const fs = require("fs");
const os = require("os");
const path = require("path");
const puppeteer = require("puppeteer-core");
const { chromiumArgs, chromiumPath } = require("./chromium.cjs");

const CAMPAIGN_SIZE = 15105;
const GAME_SIZE = 491805;

async function main(page_folder) {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), "quib-page-smoke-"));
  const downloads = path.join(work, "downloads");
  fs.mkdirSync(downloads);
  const profile = path.join(work, "profile");
  const browser = await puppeteer.launch({
    executablePath: chromiumPath(), headless: false, args: chromiumArgs(profile), pipe: true });
  try {
    const page = await browser.newPage();
    const session = await page.target().createCDPSession();
    await session.send("Browser.setDownloadBehavior", { behavior: "allow", downloadPath: downloads });
    await page.goto("file://" + path.resolve(page_folder, "index.html"));
    const attribute = (selector, name) => page.$eval(selector, (e, n) => e.dataset[n], name);
    const rows = () => page.$$eval("#screen > div", (divs) => divs.map((d) => d.textContent));
    const waitFor = (test, arg) => page.waitForFunction(test, { timeout: 20000 }, arg);
    const downloaded = async (name, size) => {
      const file = path.join(downloads, name);
      for (let i = 0; i < 100 && !(fs.existsSync(file) && fs.statSync(file).size === size); ++i) {
        await new Promise((resolve) => setTimeout(resolve, 50));
      }
      if (!fs.existsSync(file)) throw new Error("no download " + name);
      return fs.readFileSync(file);
    };

    await page.click("#new");
    await waitFor(() => Number(document.querySelector("#screen").dataset.frames) >= 1);
    let screen = await rows();
    check(screen.length === 25 && screen.every((row) => row.length === 80), "25 rows of 80");
    check(screen.join("\n").includes("S. Save & Quit"), "the main menu: " + screen.join("\n"));
    const draws = Number(await attribute("#screen", "frames"));
    await page.keyboard.press("2");
    await waitFor((f) => Number(document.querySelector("#screen").dataset.frames) > f, draws);
    check((await rows()).join("\n").includes("Team Name"), "2 opens the computer team");
    await page.keyboard.press("q");
    await page.keyboard.press("s");
    await waitFor(() => document.body.dataset.view === "start");
    check((await downloaded("camp.chl", CAMPAIGN_SIZE)).length === CAMPAIGN_SIZE, "saved whole");

    const short = path.join(work, "short.chl");
    fs.writeFileSync(short, Buffer.alloc(100, 0x41));
    await (await page.$("#campaign-file")).uploadFile(short);
    await waitFor(() => document.querySelector("#message").textContent.includes("Invalid challenge mode"));
    check((await page.evaluate(() => document.body.dataset.view)) === "start", "refused: start");

    const game = path.join(work, "QBST.EXE");
    fs.writeFileSync(game, Buffer.alloc(GAME_SIZE, 0));  // a NUL in every place a campaign keeps one
    await (await page.$("#game-file")).uploadFile(game);
    await page.click("#install");
    await waitFor(() => Number(document.querySelector("#output").dataset.runs) >= 1);
    const output = await page.$eval("#output", (e) => e.textContent);
    check((await attribute("#output", "status")) === "0", "install's status: " + output);
    check(output.includes("nothing written (--dry-run)"), "the dry run's text first: " + output);
    const patched = await downloaded("QBST.EXE", GAME_SIZE);
    check(patched.some((byte) => byte !== 0), "the copy holds the campaign");
    check(fs.readFileSync(game).every((byte) => byte === 0), "the picked file is unchanged");
    console.log("page smoke: ok");
  } finally {
    await browser.close();
    fs.rmSync(work, { recursive: true, force: true });
  }
}

function check(condition, what) {
  if (!condition) throw new Error(what);
}

main(process.argv[2] || "build-web/page").catch((error) => {
  console.error("page smoke: " + error.message);
  process.exit(1);
});
