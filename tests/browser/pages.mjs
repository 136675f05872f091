// The HTML pages in a real browser: Debian's Chromium, headless, driven by
// puppeteer-core. One run of the browser for every check.
//
//   node pages.mjs check DIR ARTEFACTS   the pages made by run.sh in DIR
//   node pages.mjs bench SITE QUERY...   search times on a site (bench/)
//
// Every request goes to http://quillory.test/, answered from DIR by the
// test itself; a request for anything else is an external resource and
// fails the check. Screenshots (not compared) go to ARTEFACTS.
import fs from 'node:fs';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import puppeteer from 'puppeteer-core';

const HOST = 'http://quillory.test/';
const failures = [];
const facts = [];
function check(ok, what) {
  if (!ok) failures.push(what);
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
}
function fact(what) {
  facts.push(what);
  console.log(`     ${what}`);
}

function chromiumPath() {
  if (process.env.QUILLORY_CHROMIUM) return process.env.QUILLORY_CHROMIUM;
  for (const name of ['chromium', 'chromium-browser']) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`]).toString().trim();
    } catch {
      // not on PATH under that name
    }
  }
  throw new Error('no chromium on PATH (scripts/ensure-deps.sh test installs Debian\'s chromium)');
}

async function launch() {
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--disable-extensions'];
  // Chromium will not start as root with its sandbox; users are not root.
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const userDataDir = fs.mkdtempSync('/tmp/quillory-chromium-');
  const browser = await puppeteer.launch({ executablePath: chromiumPath(), args, userDataDir, headless: true });
  return { browser, userDataDir };
}

const kTypes = { '.html': 'text/html; charset=utf-8', '.htm': 'text/html; charset=utf-8', '.css': 'text/css',
  '.txt': 'text/plain; charset=utf-8', '.xml': 'application/atom+xml' };

// A page whose every request is answered from `root`, with a log of them.
async function servedPage(browser, root, requests, external) {
  const page = await browser.newPage();
  await page.setRequestInterception(true);
  page.on('request', (req) => {
    const url = req.url();
    if (!url.startsWith(HOST)) {
      if (!url.startsWith('data:') && !url.startsWith('about:')) external.push(url);
      req.abort();
      return;
    }
    requests.push(url);
    const rel = decodeURIComponent(new URL(url).pathname).replace(/^\/+/, '');
    const file = path.join(root, rel);
    if (!file.startsWith(root) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      req.respond({ status: 404, contentType: 'text/plain', body: 'not found' });
      return;
    }
    req.respond({ status: 200, contentType: kTypes[path.extname(file).toLowerCase()] || 'application/octet-stream',
      body: fs.readFileSync(file) });
  });
  return page;
}

// The layout figures of the page shown: its widths, its smallest text,
// and where the first file's name and description boxes are.
function layoutFigures() {
  let smallest = Infinity;
  let smallestWhat = '';
  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  for (let n = walker.nextNode(); n; n = walker.nextNode()) {
    const el = n.parentElement;
    if (!n.textContent.trim() || !el) continue;
    if (el.closest('[hidden]') || getComputedStyle(el).display === 'none') continue;
    if (el.closest('title,desc,script,style')) continue;
    let size = parseFloat(getComputedStyle(el).fontSize);
    if (el instanceof SVGElement && el.ownerSVGElement) size *= el.ownerSVGElement.getScreenCTM().a;
    if (size < smallest) {
      smallest = size;
      smallestWhat = `${el.tagName} "${n.textContent.trim().slice(0, 20)}"`;
    }
  }
  const f = document.querySelector('.f');
  const box = (sel) => {
    const e = f && f.querySelector(sel);
    if (!e) return null;
    const r = e.getClientRects()[0];
    return r ? { top: r.top, bottom: r.bottom, left: r.left } : null;
  };
  const pre = document.querySelector('pre');
  return {
    scrollWidth: document.documentElement.scrollWidth,
    viewport: document.documentElement.clientWidth,
    smallest, smallestWhat,
    name: box('.n'), description: box('.d'),
    preFont: pre ? getComputedStyle(pre).fontSize : '', preWrap: pre ? getComputedStyle(pre).whiteSpace : '',
  };
}

// The contrast of the page's colours as shown (WCAG 2).
function contrastFigures() {
  const rgb = (c) => c.match(/[\d.]+/g).slice(0, 3).map(Number);
  const lum = (c) => {
    const [r, g, b] = rgb(c).map((v) => { v /= 255; return v <= 0.04045 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4; });
    return 0.2126 * r + 0.7152 * g + 0.0722 * b;
  };
  const ratio = (a, b) => { const x = lum(a); const y = lum(b); return (Math.max(x, y) + 0.05) / (Math.min(x, y) + 0.05); };
  const bg = getComputedStyle(document.body).backgroundColor;
  const out = { background: bg };
  const link = document.querySelector('a');
  out.text = ratio(getComputedStyle(document.body).color, bg);
  out.link = link ? ratio(getComputedStyle(link).color, bg) : 0;
  const label = document.querySelector('.chart text');
  out.chart = label ? ratio(getComputedStyle(label).fill, bg) : 0;
  return out;
}

async function show(page, url, width, height) {
  await page.setViewport({ width, height });
  await page.goto(url, { waitUntil: 'load' });
}

// The links of the entries of an Atom feed.
function feedLinks(file) {
  const xml = fs.readFileSync(file, 'utf8');
  return [...xml.matchAll(/<entry>[\s\S]*?<link rel="alternate" type="text\/html" href="([^"]+)"\/>/g)].map((m) =>
    m[1].replace(/&amp;/g, '&'));
}

async function runCheck(dir, artefacts) {
  const root = path.resolve(dir);
  fs.mkdirSync(artefacts, { recursive: true });
  const { browser, userDataDir } = await launch();
  const requests = [];
  const external = [];
  try {
    const page = await servedPage(browser, root, requests, external);
    const site = `${HOST}site/`;
    const pages = JSON.parse(fs.readFileSync(path.join(root, 'pages.json'), 'utf8'));
    const shots = [['index', `${site}index.html`], ['area', `${site}${pages.area}`], ['one-page', `${HOST}ALLFILES.HTM`]];
    for (const [width, height] of [[390, 844], [1280, 800]]) {
      for (const [name, url] of shots) {
        await show(page, url, width, height);
        const m = await page.evaluate(layoutFigures);
        fact(`${name} at ${width}: scroll width ${m.scrollWidth}, viewport ${m.viewport}, smallest text ${m.smallest.toFixed(1)} px (${m.smallestWhat})`);
        check(m.scrollWidth <= m.viewport, `${name} at ${width} px does not scroll sideways`);
        check(m.smallest >= 14, `${name} at ${width} px: every text at least 14 px`);
        if (name === 'area') {
          check(m.name && m.description, 'the area page marks its files\' names and descriptions');
          if (m.name && m.description) {
            if (width === 390) {
              check(m.description.top >= m.name.bottom - 0.5, 'at 390 px a description goes under its name');
            } else {
              check(Math.abs(m.description.top - m.name.top) < 1, 'at 1280 px a description is beside its name');
            }
          }
        }
        if (width === 1280) check(m.preFont === '16px' && m.preWrap === 'pre', `${name} at 1280 px keeps the 80 columns at 16 px`);
        await page.screenshot({ path: path.join(artefacts, `${name}-${width}.png`) });
      }
    }

    // Light and dark schemes, both at AA contrast.
    for (const scheme of ['light', 'dark']) {
      await page.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: scheme }]);
      await show(page, `${site}index.html`, 390, 844);
      const c = await page.evaluate(contrastFigures);
      fact(`${scheme}: background ${c.background}, text ${c.text.toFixed(2)}:1, links ${c.link.toFixed(2)}:1, chart labels ${c.chart.toFixed(2)}:1`);
      check(c.text >= 4.5 && c.link >= 4.5 && c.chart >= 4.5, `${scheme} scheme: contrast at least 4.5:1`);
      await page.screenshot({ path: path.join(artefacts, `index-${scheme}-390.png`), fullPage: true });
    }
    await page.emulateMediaFeatures([]);

    // The search: its index is loaded on first use, never with the page;
    // it finds a file of the second-to-last page by name and by words.
    for (const [width, height] of [[390, 844], [1280, 800]]) {
      requests.length = 0;
      await show(page, `${site}index.html`, width, height);
      check(!requests.some((u) => u.endsWith('quillory-search.txt')), `at ${width} px the index is not loaded with the page`);
      await page.focus('#q');
      await page.type('#q', pages.searchName);
      await page.waitForFunction((href) => [...document.querySelectorAll('#results a')].some((a) => a.getAttribute('href') === href),
        { timeout: 5000 }, pages.searchHref).catch(() => {});
      const found = await page.$$eval('#results a', (as) => as.map((a) => a.getAttribute('href')));
      check(found.includes(pages.searchHref), `at ${width} px the search for "${pages.searchName}" finds ${pages.searchHref}`);
      check(requests.filter((u) => u.endsWith('quillory-search.txt')).length === 1, `at ${width} px the index is loaded once, on first use`);
      await page.screenshot({ path: path.join(artefacts, `search-${width}.png`) });
      await page.$eval('#q', (q) => { q.value = ''; });
      await page.type('#q', pages.searchWords);
      await page.waitForFunction(() => document.querySelector('#search-note').textContent !== '', { timeout: 5000 }).catch(() => {});
      const byWords = await page.$$eval('#results a', (as) => as.map((a) => a.getAttribute('href')));
      check(byWords.includes(pages.searchHref), `at ${width} px the search for "${pages.searchWords}" finds it by its description`);
    }
    // A result leads to the file on its page.
    await page.click(`#results a[href="${pages.searchHref}"]`);
    await page.waitForFunction((id) => location.hash === '#' + id, {}, pages.searchHref.split('#')[1]).catch(() => {});
    const there = await page.evaluate(() => !!document.getElementById(decodeURIComponent(location.hash.slice(1))));
    check(there, 'a search result leads to an element with the file\'s id');

    // Without a script: no search box, the A-Z list instead.
    const plain = await servedPage(browser, root, requests, external);
    await plain.setJavaScriptEnabled(false);
    await show(plain, `${site}index.html`, 390, 844);
    const az = await plain.evaluate(() => ({
      boxShown: !!document.querySelector('#search') && !document.querySelector('#search').hidden,
      letters: [...document.querySelectorAll('nav.az a')].map((a) => a.getAttribute('href')),
    }));
    check(!az.boxShown && az.letters.length > 0, `without a script the index links ${az.letters.length} A-Z pages and shows no search box`);
    let azOk = az.letters.length > 0;
    for (const letter of az.letters) {
      await show(plain, `${site}${letter}`, 390, 844);
      const links = await plain.$$eval('ul.az a', (as) => as.map((a) => a.getAttribute('href')));
      for (const link of links.slice(0, 3)) {
        await plain.goto(`${site}${link}`, { waitUntil: 'load' });
        azOk = azOk && (await plain.evaluate(() => !!document.getElementById(decodeURIComponent(location.hash.slice(1)))));
      }
    }
    check(azOk, 'the A-Z pages\' links lead to the files');
    await plain.close();

    // Every feed link, of the one page and of the site, leads to an
    // element with its id on the page it names.
    for (const feed of ['page.xml', 'site.xml']) {
      const links = feedLinks(path.join(root, feed));
      let bad = links.length === 0 ? ['no links'] : [];
      for (const link of links) {
        await page.goto(link, { waitUntil: 'load' });
        const ok = await page.evaluate(() => !!document.getElementById(decodeURIComponent(location.hash.slice(1))));
        if (!ok) bad.push(link);
      }
      if (links.length) fact(`${feed}: ${links.length} links, e.g. ${links[0]}`);
      check(bad.length === 0, `every link of ${feed} resolves (${bad.slice(0, 3).join(' ')})`);
    }
    check(external.length === 0, `no request for anything from elsewhere (${external.slice(0, 3).join(' ')})`);
  } finally {
    await browser.close();
    fs.rmSync(userDataDir, { recursive: true, force: true });
  }
  console.log(`${failures.length === 0 ? 'all' : failures.length} ${failures.length === 0 ? 'checks passed' : 'checks failed'}; screenshots in ${artefacts}`);
  return failures.length === 0;
}

// The search's times on a (large) site: the first query (the index
// fetched and read), then each query's own time as the page measures it.
async function runBench(dir, queries) {
  const root = path.resolve(dir, '..');
  const siteName = path.basename(path.resolve(dir));
  const { browser, userDataDir } = await launch();
  const requests = [];
  const external = [];
  try {
    const page = await servedPage(browser, root, requests, external);
    await show(page, `${HOST}${siteName}/index.html`, 1280, 800);
    // A visitor's first use: the box gets the focus, the index comes.
    const t0 = Date.now();
    await page.focus('#q');
    await page.waitForResponse((r) => r.url().endsWith('quillory-search.txt'), { timeout: 60000 });
    await page.evaluate(() => new Promise((done) => setTimeout(done, 0)));
    console.log(`index fetched ${Date.now() - t0} ms after the box's first focus (through the test's own request handler)`);
    let pagesBytes = 0;
    for (const f of fs.readdirSync(dir)) if (f.endsWith('.html')) pagesBytes += fs.statSync(path.join(dir, f)).size;
    const indexBytes = fs.statSync(path.join(dir, 'quillory-search.txt')).size;
    console.log(`pages ${pagesBytes} bytes, index ${indexBytes} bytes (${(100 * indexBytes / pagesBytes).toFixed(1)} %)`);
    let first = true;
    for (const q of queries) {
      await page.$eval('#results', (el) => el.removeAttribute('data-ms'));
      const t0 = Date.now();
      // The whole query as one input, as a paste: one search to time.
      await page.$eval('#q', (el, text) => { el.value = text; el.dispatchEvent(new Event('input')); }, q);
      await page.waitForFunction(() => document.querySelector('#results').hasAttribute('data-ms'), { timeout: 60000 });
      const wall = Date.now() - t0;
      const r = await page.evaluate(() => ({ ms: document.querySelector('#results').getAttribute('data-ms'),
        note: document.querySelector('#search-note').textContent }));
      console.log(`query "${q}": search ${r.ms} ms; typed to shown ${wall} ms${first ? ' (the index read)' : ''}; ${r.note}`);
      first = false;
    }
  } finally {
    await browser.close();
    fs.rmSync(userDataDir, { recursive: true, force: true });
  }
}

const [mode, dir, ...rest] = process.argv.slice(2);
if (mode === 'check') {
  process.exit((await runCheck(dir, rest[0])) ? 0 : 1);
} else if (mode === 'bench') {
  await runBench(dir, rest);
} else {
  console.error('usage: node pages.mjs check DIR ARTEFACTS | bench SITE QUERY...');
  process.exit(2);
}
