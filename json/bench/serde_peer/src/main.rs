// serde_json reading the listings json_bench writes, into typed records shaped like the bench's:
// the peer its table compares against. Built and run by hand (see ../listing_bench.cpp).
//
//   serde_peer DIR [REPS [NAME]]   times REPS reads of each listing in DIR (or of NAME only);
//                                  prints "NAME MS CPU_MS" for each: the medians of the reads'
//                                  times by the clock and on the processor
//   serde_peer DIR --count=NAME    one read of listing NAME, for callgrind

use serde::Deserialize;
use std::hint::black_box;
use std::time::Instant;

#[derive(Deserialize)]
#[serde(rename_all = "lowercase")]
#[allow(dead_code)]
enum Mode {
    Terminal,
    Chat,
}

#[derive(Deserialize)]
#[serde(rename_all = "lowercase")]
#[allow(dead_code)]
enum Activity {
    Idle,
    Working,
    Blocked,
}

#[derive(Deserialize)]
#[serde(rename_all = "lowercase")]
#[allow(dead_code)]
enum Attention {
    Permission,
    Question,
}

#[derive(Deserialize, Default)]
#[allow(dead_code)]
struct Usage {
    #[serde(default)]
    input: u64,
    #[serde(default)]
    output: u64,
    #[serde(default)]
    cost: f64,
}

#[derive(Deserialize)]
#[serde(rename_all = "camelCase")]
#[allow(dead_code)]
struct ConversationSummary {
    id: String,
    title: String,
    mode: Mode,
    activity: Activity,
    created_at: i64,
    updated_at: i64,
    agent: String,
    model: Option<String>,
    attention: Option<Attention>,
    workspace_id: String,
    space_id: Option<String>,
    #[serde(default)]
    unread: u32,
    #[serde(default)]
    pinned: bool,
    #[serde(default)]
    labels: Vec<String>,
    #[serde(default)]
    usage: Usage,
    preview: Option<String>,
}

#[derive(Deserialize)]
#[serde(rename_all = "lowercase")]
#[allow(dead_code)]
enum LabelSource {
    Name,
    Agent,
    Number,
}
fn label_source_default() -> LabelSource {
    LabelSource::Number
}

#[derive(Deserialize)]
#[serde(rename_all = "lowercase")]
#[allow(dead_code)]
enum TabNaming {
    Agent,
    Number,
    Both,
}
fn naming_default() -> TabNaming {
    TabNaming::Agent
}

#[derive(Deserialize)]
#[serde(rename_all = "lowercase")]
#[allow(dead_code)]
enum Direction {
    Right,
    Down,
}

#[derive(Deserialize)]
#[serde(rename_all = "lowercase")]
#[allow(dead_code)]
enum WaitingKind {
    Queued,
    Background,
    #[serde(other)]
    Other,
}

#[derive(Deserialize)]
#[allow(dead_code)]
struct FileRef {
    path: String,
    name: String,
}

#[derive(Deserialize)]
#[allow(dead_code)]
struct Waiting {
    kind: WaitingKind,
    command: String,
    #[serde(default)]
    position: Option<u32>,
    since: i64,
}

#[derive(Deserialize)]
#[serde(rename_all = "camelCase")]
#[allow(dead_code)]
struct Pane {
    id: String,
    number: u32,
    name: Option<String>,
    label: String,
    conversation_id: Option<String>,
    #[serde(default)]
    mode: Option<Mode>,
    activity: Option<Activity>,
    #[serde(default)]
    tool: Option<String>,
    title: Option<String>,
    #[serde(default)]
    file: Option<FileRef>,
    #[serde(default)]
    waiting: Option<Waiting>,
}

#[derive(Deserialize)]
#[serde(tag = "kind", rename_all = "lowercase")]
#[allow(dead_code)]
enum Layout {
    Pane {
        #[serde(rename = "paneId")]
        pane_id: String,
    },
    Split {
        id: String,
        direction: Direction,
        ratio: f32,
        first: Box<Layout>,
        second: Box<Layout>,
    },
}

#[derive(Deserialize)]
#[serde(rename_all = "camelCase")]
#[allow(dead_code)]
struct Creator {
    #[serde(default)]
    conversation_id: Option<String>,
    #[serde(default)]
    tab_id: Option<String>,
    #[serde(default)]
    pane_id: Option<String>,
    #[serde(default)]
    space_id: Option<String>,
}

#[derive(Deserialize)]
#[serde(rename_all = "camelCase")]
#[allow(dead_code)]
struct Tab {
    id: String,
    space_id: String,
    number: u32,
    name: Option<String>,
    label: String,
    #[serde(default = "label_source_default")]
    label_source: LabelSource,
    #[serde(default = "naming_default")]
    naming: TabNaming,
    panes: Vec<Pane>,
    layout: Layout,
    activity: Option<Activity>,
    #[serde(default)]
    parent_tab_id: Option<String>,
    #[serde(default)]
    preview: bool,
    #[serde(default)]
    created_by: Option<Creator>,
}

const LISTINGS: [&str; 3] = ["conversations", "tabs-5mb", "tabs-20mb"];

// The time this thread has run on a processor, in ms: what a read costs whatever else the
// machine runs.
fn cpu_ms() -> f64 {
    let mut t = libc::timespec { tv_sec: 0, tv_nsec: 0 };
    // SAFETY: `t` is a valid timespec for the call to fill.
    unsafe { libc::clock_gettime(libc::CLOCK_THREAD_CPUTIME_ID, &mut t) };
    t.tv_sec as f64 * 1e3 + t.tv_nsec as f64 / 1e6
}

fn median(mut v: Vec<f64>) -> f64 {
    v.sort_by(|a, b| a.partial_cmp(b).unwrap());
    v[v.len() / 2]
}

// One read of a listing into its records; the records are dropped inside, as the C++ reads are.
#[inline(never)]
fn counted_read(name: &str, text: &str) -> bool {
    if name == "conversations" {
        let r: Result<Vec<ConversationSummary>, _> = serde_json::from_str(text);
        black_box(&r);
        r.is_ok()
    } else {
        let r: Result<Vec<Tab>, _> = serde_json::from_str(text);
        black_box(&r);
        r.is_ok()
    }
}

fn main() {
    let args: Vec<String> = std::env::args().collect();
    if args.len() < 2 {
        eprintln!("usage: serde_peer DIR [REPS [NAME] | --count=NAME]");
        std::process::exit(2);
    }
    let dir = &args[1];
    let read = |name: &str| {
        std::fs::read_to_string(format!("{dir}/{name}.json"))
            .unwrap_or_else(|e| panic!("{dir}/{name}.json: {e}"))
    };
    if let Some(name) = args.get(2).and_then(|a| a.strip_prefix("--count=")) {
        let text = read(name);
        std::process::exit(if counted_read(name, &text) { 0 } else { 1 });
    }
    let reps: usize = args.get(2).map_or(15, |a| a.parse().expect("REPS: a number"));
    let only = args.get(3);
    for name in LISTINGS.into_iter().filter(|n| only.map_or(true, |o| o == n)) {
        let text = read(name);
        let (mut ms, mut cpu) = (Vec::with_capacity(reps), Vec::with_capacity(reps));
        for _ in 0..reps {
            let c = cpu_ms();
            let t = Instant::now();
            if !counted_read(name, &text) {
                eprintln!("{name}: the records failed to read");
                std::process::exit(1);
            }
            ms.push(t.elapsed().as_secs_f64() * 1e3);
            cpu.push(cpu_ms() - c);
        }
        println!("{name} {:.3} {:.3}", median(ms), median(cpu));
    }
}
