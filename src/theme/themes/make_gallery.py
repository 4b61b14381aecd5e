#!/usr/bin/env python3
# Writes gallery.json: the three reference themes as given, and every other theme derived from a
# few seed colours (background, text, accent and six terminal hues) so that all palettes share
# one structure. Run it after changing a seed, then rebuild.
import json, colorsys, os
def h2(c): c=c.lstrip('#'); return tuple(int(c[i:i+2],16)/255 for i in (0,2,4))
def hx(t): return '#'+''.join('%02x'%max(0,min(255,round(v*255))) for v in t)
def mix(a,b,f):
    a,b=h2(a),h2(b); return hx(tuple(x+(y-x)*f for x,y in zip(a,b)))
def light(c,dl):
    r,g,b=h2(c); h,l,s=colorsys.rgb_to_hls(r,g,b); l=max(0,min(1,l+dl)); return hx(colorsys.hls_to_rgb(h,l,s))
def luma(c): r,g,b=h2(c); return .2126*r+.7152*g+.0722*b
# id, label, description, bg, fg, accent, red, green, yellow, blue, magenta, cyan
D = [
("andromeda",None,None,None,None,None,None,None,None,None,None,None),
("ayu-dark","Ayu Dark","Deep black with warm orange","#0d1017","#bfbdb6","#e6b450","#f07178","#aad94c","#ffb454","#59c2ff","#d2a6ff","#95e6cb"),
("ayu-mirage","Ayu Mirage","Slate blue with soft amber","#1f2430","#cccac2","#ffcc66","#f28779","#d5ff80","#ffd173","#73d0ff","#dfbfff","#95e6cb"),
("carbonfox","Carbonfox","Carbon grey with cool blue","#161616","#f2f4f8","#78a9ff","#ee5396","#25be6a","#08bdba","#78a9ff","#be95ff","#33b1ff"),
("catppuccin-frappe","Catppuccin Frappé","Muted pastels on blue grey","#303446","#c6d0f5","#ca9ee6","#e78284","#a6d189","#e5c890","#8caaee","#f4b8e4","#81c8be"),
("catppuccin-macchiato","Catppuccin Macchiato","Pastels on a deeper slate","#24273a","#cad3f5","#c6a0f6","#ed8796","#a6da95","#eed49f","#8aadf4","#f5bde6","#8bd5ca"),
("catppuccin-mocha","Catppuccin Mocha","Soft pastels on dark mocha","#1e1e2e","#cdd6f4","#cba6f7","#f38ba8","#a6e3a1","#f9e2af","#89b4fa","#f5c2e7","#94e2d5"),
("claude-code-inspired-dark","Claude Code Inspired Dark","Warm charcoal with clay orange","#1f1e1d","#e8e6e3","#d97757","#e5534b","#7fb069","#e0af68","#6c9bd2","#b48ead","#6fb3b8"),
("cobalt2","Cobalt2","Cobalt blue with bright yellow","#193549","#ffffff","#ffc600","#ff628c","#3ad900","#ffc600","#0088ff","#fb94ff","#80fcff"),
("dark-pop-ui","Dark Pop UI","Bold colours on near black","#141414","#f0f0f0","#ff4d8d","#ff5c57","#5af78e","#f3f99d","#57c7ff","#ff6ac1","#9aedfe"),
("dracula","Dracula","Purple night with vivid accents","#282a36","#f8f8f2","#bd93f9","#ff5555","#50fa7b","#f1fa8c","#6272a4","#ff79c6","#8be9fd"),
("duskfox","Duskfox","Dusky violet with rose","#232136","#e0def4","#c4a7e7","#eb6f92","#a3be8c","#f6c177","#569fba","#c4a7e7","#9ccfd8"),
("everforest-dark","Everforest Dark","Forest green, calm and warm","#2d353b","#d3c6aa","#a7c080","#e67e80","#a7c080","#dbbc7f","#7fbbb3","#d699b6","#83c092"),
("github-dark","GitHub Dark","GitHub's dark default","#0d1117","#e6edf3","#2f81f7","#ff7b72","#3fb950","#d29922","#58a6ff","#bc8cff","#39c5cf"),
("github-dark-dimmed","GitHub Dark Dimmed","GitHub's softer dark","#22272e","#adbac7","#539bf5","#f47067","#57ab5a","#c69026","#539bf5","#b083f0","#39c5cf"),
("gruvbox-dark","Gruvbox Dark","Retro warm browns and yellows","#282828","#ebdbb2","#fabd2f","#fb4934","#b8bb26","#fabd2f","#83a598","#d3869b","#8ec07c"),
("horizon","Horizon","Warm dusk with coral","#1c1e26","#d5d8da","#e95678","#e95678","#29d398","#fab795","#26bbd9","#ee64ac","#59e1e3"),
("houston","Houston","Space blue with mint","#17191e","#eef0f9","#00daef","#dc3657","#4bf3c8","#ffd493","#54b9ff","#acafff","#24c0cf"),
("kanagawa","Kanagawa","Ink blue with wave tones","#1f1f28","#dcd7ba","#7e9cd8","#c34043","#76946a","#c0a36e","#7e9cd8","#957fb8","#6a9589"),
("macos-classic-dark","macOS Classic Dark","Graphite with system blue","#1e1e1e","#e5e5e5","#0a84ff","#ff453a","#32d74b","#ffd60a","#0a84ff","#bf5af2","#64d2ff"),
("min-dark","Min Dark","Minimal black and grey","#1f1f1f","#d4d4d4","#79b8ff","#f97583","#85e89d","#ffea7f","#79b8ff","#b392f0","#73e3ff"),
("monokai","Monokai","Classic olive black with neon","#272822","#f8f8f2","#a6e22e","#f92672","#a6e22e","#e6db74","#66d9ef","#ae81ff","#a1efe4"),
("moonlight","Moonlight","Moonlit blue with lavender","#222436","#c8d3f5","#82aaff","#ff757f","#c3e88d","#ffc777","#82aaff","#c099ff","#86e1fc"),
("night-owl","Night Owl","Midnight blue for late hours","#011627","#d6deeb","#82aaff","#ef5350","#22da6e","#addb67","#82aaff","#c792ea","#21c7a8"),
("nightfox","Nightfox","Night blue with soft cyan","#192330","#cdcecf","#719cd6","#c94f6d","#81b29a","#dbc074","#719cd6","#9d79d6","#63cdcf"),
("noctis","Noctis","Deep teal for the night","#052529","#b2cacd","#40d4e7","#e66533","#49e9a6","#e4b781","#49ace9","#df769b","#16c1d9"),
("nord","Nord","Arctic blue, calm and cool","#2e3440","#eceff4","#88c0d0","#bf616a","#a3be8c","#ebcb8b","#81a1c1","#b48ead","#88c0d0"),
("nordfox","Nordfox","Nordic grey with frost","#2e3440","#cdcecf","#81a1c1","#bf616a","#a3be8c","#ebcb8b","#81a1c1","#b48ead","#8fbcbb"),
("one-dark","One Dark","Atom's balanced dark","#282c34","#abb2bf","#61afef","#e06c75","#98c379","#e5c07b","#61afef","#c678dd","#56b6c2"),
("one-dark-pro-glass","One Dark Pro Glass","One Dark on a clearer surface","#1e2227","#abb2bf","#528bff","#e06c75","#98c379","#e5c07b","#61afef","#c678dd","#56b6c2"),
("one-dark-pro-max","One Dark Pro Max","One Dark with deeper contrast","#1b1d23","#bbbbbb","#61afef","#ef596f","#89ca78","#e5c07b","#61afef","#d55fde","#2bbac5"),
("oxocarbon","Oxocarbon","Carbon black with pink and cyan","#161616","#f2f4f8","#ff7eb6","#ee5396","#42be65","#ffe97b","#33b1ff","#ff7eb6","#3ddbd9"),
("palenight","Palenight","Pale purple night","#292d3e","#a6accd","#c792ea","#f07178","#c3e88d","#ffcb6b","#82aaff","#c792ea","#89ddff"),
("poimandres","Poimandres","Muted teal on deep blue","#1b1e28","#a6accd","#5de4c7","#d0679d","#5de4c7","#fffac2","#89ddff","#fcc5e9","#add7ff"),
("rich-vesper","Rich Ridova","Ridova with richer colour","#0f0f0f","#ffffff","#ffb380","#ff7a7a","#7dffd9","#ffc799","#8fb0ff","#d9a3ff","#7fdde3"),
("rose-pine","Rosé Pine","Soho vibes with rose and pine","#191724","#e0def4","#ebbcba","#eb6f92","#31748f","#f6c177","#9ccfd8","#c4a7e7","#ebbcba"),
("shades-of-purple","Shades of Purple","Bold purple with gold","#2d2b55","#ffffff","#fad000","#ec3a37","#3ad900","#fad000","#6943ff","#ff2c70","#80fcff"),
("soft-dark-pop-ui","Soft Dark Pop UI","Pop colours, gentler","#1c1c1f","#e4e4e7","#f47ba6","#f07a78","#7cd992","#eedc8a","#7ab8f5","#e08ad0","#8ad8e8"),
("solarized-dark","Solarized Dark","Precision colours on deep teal","#002b36","#93a1a1","#268bd2","#dc322f","#859900","#b58900","#268bd2","#d33682","#2aa198"),
("synthwave-84","Synthwave '84","Neon eighties on purple","#262335","#ffffff","#ff7edb","#fe4450","#72f1b8","#fede5d","#36f9f6","#ff7edb","#03edf9"),
("terafox","Terafox","Deep sea green","#152528","#e6eaea","#5a93aa","#e85c51","#7aa4a1","#fda47f","#5a93aa","#ad5c7c","#a1cdd8"),
("tokyo-night","Tokyo Night","Neon city at night","#1a1b26","#c0caf5","#7aa2f7","#f7768e","#9ece6a","#e0af68","#7aa2f7","#bb9af7","#7dcfff"),
("vesper",None,None,None,None,None,None,None,None,None,None,None),
("vesper-blur","Ridova Blur","Ridova on a softer black","#141414","#f0f0f0","#ffc799","#ff8080","#99ffe4","#ffc799","#a0b8ff","#e2b5ff","#8fe3e8"),
("vitesse-dark","Vitesse Dark","Muted greens on black","#121212","#dbd7ca","#4d9375","#cb7676","#4d9375","#e6cc77","#6394bf","#d9739f","#5eaab5"),
# popular light
("ayu-light","Ayu Light","Bright paper with orange","#fcfcfc","#5c6166","#fa8d3e","#e65050","#6cbf43","#eba400","#399ee6","#a37acc","#4cbf99"),
("catppuccin-latte","Catppuccin Latte","Pastels on a light latte","#eff1f5","#4c4f69","#8839ef","#d20f39","#40a02b","#df8e1d","#1e66f5","#ea76cb","#179299"),
("dawnfox","Dawnfox","Rosy dawn light","#faf4ed","#575279","#907aa9","#b4637a","#618774","#ea9d34","#286983","#907aa9","#56949f"),
("dayfox","Dayfox","Clear day light","#f6f2ee","#3d2b5a","#2848a9","#a5222f","#396847","#ac5402","#2848a9","#6e33ce","#287980"),
("everforest-light","Everforest Light","Soft forest in daylight","#fdf6e3","#5c6a72","#8da101","#f85552","#8da101","#dfa000","#3a94c5","#df69ba","#35a77c"),
("github-light",None,None,None,None,None,None,None,None,None,None,None),
("gruvbox-light","Gruvbox Light","Retro warm on cream","#fbf1c7","#3c3836","#b57614","#9d0006","#79740e","#b57614","#076678","#8f3f71","#427b58"),
("horizon-bright","Horizon Bright","Warm light with coral","#fdf0ed","#1c1e26","#e95378","#e95378","#07a26d","#c9762f","#1d8991","#d0477f","#1eaeae"),
("kanagawa-lotus","Kanagawa Lotus","Lotus paper light","#f2ecbc","#545464","#4d699b","#c84053","#6f894e","#77713f","#4d699b","#b35b79","#597b75"),
("light-owl","Light Owl","Daylight for the night owl","#fbfbfb","#403f53","#2aa298","#de3d3b","#08916a","#e0af02","#288ed7","#d6438a","#2aa298"),
("macos-classic-light","macOS Classic Light","Aqua light with system blue","#ffffff","#1d1d1f","#007aff","#d70015","#248a3d","#a05a00","#0040dd","#8944ab","#0071a4"),
("min-light","Min Light","Minimal white","#ffffff","#24292e","#1976d2","#d32f2f","#22863a","#b08800","#1976d2","#6f42c1","#1b7c83"),
("noctis-lux","Noctis Lux","Warm ivory light","#fef8ec","#005661","#00c6e0","#e64100","#00b368","#f49725","#0095a8","#ff5792","#00bdd6"),
("one-light","One Light","Atom's balanced light","#fafafa","#383a42","#4078f2","#e45649","#50a14f","#c18401","#4078f2","#a626a4","#0184bc"),
("rose-pine-dawn","Rosé Pine Dawn","Rosé Pine at dawn","#faf4ed","#575279","#d7827e","#b4637a","#286983","#ea9d34","#56949f","#907aa9","#d7827e"),
("solarized-light","Solarized Light","Precision colours on cream","#fdf6e3","#586e75","#268bd2","#dc322f","#859900","#b58900","#268bd2","#d33682","#2aa198"),
("tokyo-night-day","Tokyo Night Day","Tokyo in daylight","#e1e2e7","#3760bf","#2e7de9","#f52a65","#587539","#8c6c3e","#2e7de9","#9854f1","#007197"),
("vitesse-light","Vitesse Light","Muted greens on white","#ffffff","#393a34","#1e754f","#ab5959","#1e754f","#bda437","#296aa3","#a13865","#2993a3"),
# brands dark
("auth0-dark","Auth0 Dark","Black with signal orange","#0e0e10","#f5f5f5","#eb5424","#ef4444","#3ecf8e","#f5b942","#635dff","#b46cff","#3ec5d6"),
("aws-dark","AWS Dark","Squid ink with smile orange","#161d26","#e9ebed","#ff9900","#ff5d64","#29ad32","#ffb84d","#539fe5","#c58af9","#41c7c7"),
("browserbase-dark","Browserbase Dark","Night with flame red","#101010","#f2f2f2","#f03603","#f05454","#4ecb71","#f7c548","#5b9bf8","#c084fc","#43c6d8"),
("claude-dark","Claude Dark","Warm night with clay","#262624","#f5f4ef","#d97757","#e0665a","#8cb369","#e3b35c","#7a9fd6","#c39bd3","#72b8b4"),
("clerk-dark","Clerk Dark","Ink with electric violet","#131316","#eeeef0","#6c47ff","#f3555a","#3ecf8e","#f5b942","#6c8cff","#a78bfa","#3ec5d6"),
("cloudflare-dark","Cloudflare Dark","Dark with cloud orange","#1d1d1d","#f2f2f2","#f6821f","#ee5353","#4cc26d","#fbad41","#5aa0f2","#c586f0","#42c4c9"),
("cursor-dark","Cursor Dark","Editor black with calm blue","#181818","#e4e4e4","#88c0d0","#f07178","#a3be8c","#ebcb8b","#81a1c1","#b48ead","#88c0d0"),
("elevenlabs-dark","ElevenLabs Dark","Studio black, crisp white","#0b0b0c","#fafafa","#e5e5e5","#f26b6b","#5fd68c","#f0c36b","#7ab0ff","#c39bff","#5fd0d9"),
("firecrawl-dark","Firecrawl Dark","Charcoal with ember orange","#141414","#f5f5f5","#fa5d19","#f35b4f","#48c27a","#f6b545","#5d9cec","#c28bf0","#40c1cf"),
("gemini-dark","Gemini Dark","Night with starlit blue","#131314","#e3e3e3","#8ab4f8","#f28b82","#81c995","#fdd663","#8ab4f8","#c58af9","#78d9ec"),
("mintlify-dark","Mintlify Dark","Night with fresh mint","#0f1117","#e9ecef","#18e299","#f26d6d","#18e299","#f3c969","#6aa8f8","#b794f6","#45d1e0"),
("mistral-dark","Mistral Dark","Dark with warm sunset","#1a1a1a","#f2f2f2","#ff7000","#ef4444","#66c67a","#ffd800","#5aa7f0","#c78cf0","#48c9c9"),
("nuxt-dark","Nuxt Dark","Midnight with Nuxt green","#020420","#e8eaf0","#00dc82","#ff6b6b","#00dc82","#f9d65c","#5c9dff","#b98eff","#36d1dc"),
("openai-dark","OpenAI Dark","Quiet black with teal","#0d0d0d","#ececec","#10a37f","#ef4146","#10a37f","#f4ac36","#5b8def","#ab68ff","#2fb5c2"),
("perplexity-dark","Perplexity Dark","Deep teal night","#191a1a","#e8e8e6","#20b8cd","#ef5a5a","#4ec48a","#e8c15c","#5c9ce6","#b996f0","#20b8cd"),
("prisma-dark","Prisma Dark","Navy with prism teal","#0c1222","#e2e8f0","#16a394","#f56565","#48bb78","#ecc94b","#667eea","#b794f4","#38b2ac"),
("resend-dark","Resend Dark","Pure black, plain white","#000000","#ededed","#ffffff","#ff6369","#3dd68c","#ffca16","#70b8ff","#bf7af0","#4ccce6"),
("stripe","Stripe","Deep navy with blurple","#0a2540","#f6f9fc","#635bff","#ff5996","#00d4a6","#ffbb00","#80e9ff","#a960ee","#00d4ff"),
("supabase-dark","Supabase Dark","Dark with Supabase green","#121212","#ededed","#3ecf8e","#f56565","#3ecf8e","#f5c451","#5aa9f3","#b48cf2","#44c6c6"),
("tailwind-dark","Tailwind Dark","Slate with sky blue","#0f172a","#e2e8f0","#38bdf8","#f87171","#4ade80","#facc15","#60a5fa","#c084fc","#22d3ee"),
("trigger-dev-dark","Trigger.dev Dark","Midnight with lime","#121317","#e6e7ea","#a8ff53","#f8626b","#a8ff53","#ffc55a","#6aa6ff","#c08cff","#4fd7d7"),
("vercel-dark","Vercel Dark","Black and white, sharp","#0a0a0a","#ededed","#0070f3","#ff4d4f","#45c26d","#f5a623","#3291ff","#a972ff","#50e3c2"),
# brands light
("auth0-light","Auth0 Light","White with signal orange","#ffffff","#191919","#d8461a","#c93a2a","#137d4c","#9a6a00","#4b45d6","#8440c8","#127f8c"),
("aws-light","AWS Light","Clean white with AWS orange","#ffffff","#16191f","#c45c00","#d13212","#1d8102","#8d6605","#0972d3","#8b46c8","#007c8a"),
("browserbase-light","Browserbase Light","White with flame red","#ffffff","#111111","#d12f03","#c7341f","#237a3b","#946b00","#2862c9","#8b3fc7","#137a8a"),
("claude-light","Claude Light","Warm paper with clay","#faf9f5","#141413","#c6613f","#b3412e","#4d7a35","#8c6a12","#3f6bb0","#8c52a3","#2f7c78"),
("clerk-light","Clerk Light","White with electric violet","#ffffff","#131316","#6c47ff","#d12f3a","#138a56","#966c00","#3b5bdb","#7b4ddb","#127f8c"),
("cloudflare-light","Cloudflare Light","White with cloud orange","#ffffff","#1d1d1d","#c45300","#c7352f","#24803c","#8f6400","#0051c3","#8540c4","#0f7c86"),
("cursor-light","Cursor Light","Editor white, calm blue","#fcfcfc","#141414","#3c6ea8","#c5393f","#3d7d3a","#8a6a00","#3c6ea8","#8548a8","#2a7c86"),
("elevenlabs-light","ElevenLabs Light","Studio white, crisp black","#ffffff","#0b0b0c","#1a1a1a","#c0392b","#1e7f4a","#8a6500","#2760c4","#7d43c2","#17798a"),
("firecrawl-light","Firecrawl Light","White with ember orange","#fafafa","#151515","#d1420a","#c63a2f","#217a44","#8f6500","#2d68c4","#8543c2","#16798a"),
("gemini-light","Gemini Light","Daylight with Gemini blue","#ffffff","#1f1f1f","#0b57d0","#b3261e","#146c2e","#7c5800","#0b57d0","#8430ce","#006a77"),
("mintlify-light","Mintlify Light","White with deep mint","#ffffff","#0f1117","#0c8c5e","#c53030","#0c8c5e","#8a6400","#2b6cb0","#7d4bc4","#137c8a"),
("mistral-light","Mistral Light","Warm white with sunset","#fffaf0","#1e1e1e","#d45a00","#c53030","#2f7d43","#8f6a00","#2a6bb8","#8646c0","#1a7a7a"),
("nuxt-light","Nuxt Light","White with Nuxt green","#ffffff","#020420","#00875a","#c92a2a","#00875a","#8a6500","#1c5fd6","#7a45d0","#0f7c8a"),
("openai-light","OpenAI Light","Quiet white with teal","#ffffff","#0d0d0d","#0d8a6c","#c62f33","#0d8a6c","#8c6100","#2f67c9","#7d3fd0","#167d8a"),
("perplexity-light","Perplexity Light","Paper with deep teal","#fcfcf9","#13343b","#1f8a99","#c0392b","#23804f","#8c6a10","#2d68b5","#7f4bb8","#1f8a99"),
("prisma-light","Prisma Light","White with prism teal","#ffffff","#1a202c","#0c8276","#c53030","#2f855a","#8a6a00","#4c51bf","#805ad5","#2c7a7b"),
("resend-light","Resend Light","Pure white, plain black","#ffffff","#0a0a0a","#000000","#ce2c31","#18794e","#8a6500","#0d74ce","#8145b5","#107d98"),
("supabase-light","Supabase Light","White with deep green","#fcfcfc","#171717","#1c8a5e","#c53030","#1c8a5e","#8a6500","#2b6cb0","#7d4bc4","#137c8a"),
("tailwind-light","Tailwind Light","White with ocean blue","#ffffff","#0f172a","#0284c7","#dc2626","#15803d","#a16207","#2563eb","#9333ea","#0e7490"),
("trigger-dev-light","Trigger.dev Light","White with deep lime","#fafafa","#121317","#4d7c0f","#c53030","#4d7c0f","#8a6500","#2b6cb0","#7d4bc4","#137c8a"),
("vercel-light","Vercel Light","White and black, sharp","#ffffff","#171717","#0068d6","#da2f35","#297a3a","#a35200","#0068d6","#7d3fd0","#107d98"),
]
K=["app","panel","panel-line","line","control","control-active","hover","menu","menu-line","fg","fg-muted","fg-subtle","fg-faint","accent"]
FIXED = {
"andromeda": dict(label="Andromeda",description="Teal and pink across a dark galaxy",scheme="dark",
 colors=["#1b1e24","#23262e","#2e3038","#3c3e46","#2b2e36","#383a43","#2f323a","#1f2229","#383a43","#d5ced9","#c0bac4","#9c98a2","#a0a1a7","#00e8c6"],
 ex=["#9c98a2","#c0bac4","#e5e512","#a0a1a7","#38edd3","#1b1e24","#05bc79","#e5e512","#d24444","#000000"],
 term=["#d5ced9","#ffffff","#23262e","#3d4352","#d5ced9"],
 ansi="#000000 #ce3535 #05bc79 #e5e512 #2472c8 #bc3fbc #0fa8cd #e5e5e5 #6f6f6f #ce3535 #05bc79 #e5e512 #2472c8 #bc3fbc #0fa8cd #e5e5e5"),
"vesper": dict(label="Ridova",description="Dark, peach and mint",scheme="dark",
 colors=["#101010","#161616","#202020","#2b2b2b","#1c1c1c","#2a2a2a","#1f1f1f","#1a1a1a","#2c2c2c","#ffffff","#dcdcdc","#a0a0a0","#5a5a5a","#ffc799"],
 ex=["#a0a0a0","#d6d6d6","#ffa769","#6b6b6b","#ffd9b8","#101010","#99ffe4","#ffa769","#ff8080","#101010"],
 term=["#e8e8e8","#ffc799","#101010","#3d3934","#ffffff"],
 ansi="#6e6e6e #ff8080 #99ffe4 #ffc799 #a0b8ff #e2b5ff #8fe3e8 #c8c8c8 #8a8a8a #ffa3a3 #bdfff0 #ffdab8 #c0d0ff #eccbff #b4f0f2 #ffffff"),
"github-light": dict(label="GitHub Light",description="GitHub’s default light",scheme="light",
 colors=["#f6f8fa","#ffffff","#f2f2f2","#e0e0e1","#ffffff","#e9e9ea","#f2f2f2","#ffffff","#e4e5e5","#1f2328","#3a3d42","#67696d","#818b98","#0969da"],
 ex=["#67696d","#3a3d42","#4d2d00","#818b98","#085abb","#ffffff","#116329","#4d2d00","#cf222e","#ffffff"],
 term=["#1f2328","#0969da","#ffffff","#8c8e91","#1f2328"],
 ansi="#24292f #cf222e #116329 #4d2d00 #0969da #8250df #1b7c83 #6e7781 #57606a #a40e26 #1a7f37 #633c01 #218bff #a475f9 #3192aa #8c959f"),
}
EXK=["--status-backlog-glyph","--status-todo-glyph","--status-waiting-glyph","--tree-guide","--color-accent-bright","--color-on-accent","--color-done","--color-warning","--color-danger","--color-on-danger"]
def theme(row, scheme, section):
    tid=row[0]
    if tid in FIXED:
        f=FIXED[tid]
        t=dict(id=tid,label=f["label"],description=f["description"],scheme=f["scheme"],section=section,
               colors=dict(zip(K,f["colors"])),extras=dict(zip(EXK,f["ex"])),
               terminal=dict(foreground=f["term"][0],cursor=f["term"][1],cursorAccent=f["term"][2],selectionBackground=f["term"][3],selectionForeground=f["term"][4],ansi=f["ansi"].split()))
    else:
        _,label,desc,bg,fg,acc,red,green,yellow,blue,mag,cyan=row
        dark = scheme=="dark"
        if dark:
            app=mix(bg,"#000000",0.25); panel=bg
            c=[app,panel,mix(bg,fg,.07),mix(bg,fg,.13),mix(bg,fg,.06),mix(bg,fg,.12),mix(bg,fg,.07),mix(bg,fg,.04),mix(bg,fg,.12),fg,mix(fg,bg,.12),mix(fg,bg,.38),mix(fg,bg,.62),acc]
            bright=light(acc,.1)
            if colorsys.rgb_to_hls(*h2(acc))[1]>0.85: bright=light(acc,-.12)
        else:
            app=mix(bg,fg,.04); panel=bg
            c=[app,panel,mix(bg,fg,.08),mix(bg,fg,.15),mix(bg,"#ffffff",.6),mix(bg,fg,.09),mix(bg,fg,.06),mix(bg,"#ffffff",.8),mix(bg,fg,.12),fg,mix(fg,bg,.12),mix(fg,bg,.35),mix(fg,bg,.55),acc]
            bright=light(acc,-.08)
            if colorsys.rgb_to_hls(*h2(acc))[1]<0.15: bright=light(acc,.2)
        on = "#101010" if luma(acc)>0.6 else "#ffffff"
        if on=="#101010" and dark: on=mix(bg,"#000000",.2)
        ex=[c[11],c[10],yellow,mix(fg,bg,.55),bright,on,green,yellow,red,"#ffffff" if luma(red)<0.5 else "#000000"]
        if dark:
            black=mix(bg,fg,.25); white=mix(fg,bg,.15)
            br=lambda x: light(x,.08)
            ansi=[black,red,green,yellow,blue,mag,cyan,white,mix(bg,fg,.45)]+[br(x) for x in (red,green,yellow,blue,mag,cyan)]+[fg]
        else:
            black=fg; white=mix(bg,fg,.35)
            br=lambda x: light(x,-.06)
            ansi=[black,red,green,yellow,blue,mag,cyan,white,mix(fg,bg,.4)]+[br(x) for x in (red,green,yellow,blue,mag,cyan)]+[mix(bg,fg,.55)]
        term=dict(foreground=fg,cursor=acc,cursorAccent=panel,selectionBackground=mix(bg,acc,.28),selectionForeground=fg,ansi=ansi)
        t=dict(id=tid,label=label,description=desc,scheme=scheme,section=section,colors=dict(zip(K,c)),extras=dict(zip(EXK,ex)),terminal=term)
    t["source"]={"origin":"corvex_desktop","note":"palette authored for this program"}
    return t
groups=[(0,45,"dark","popular"),(45,63,"light","popular"),(63,85,"dark","brands"),(85,106,"light","brands")]
themes=[]
for a,b,s,sec in groups:
    for r in D[a:b]: themes.append(theme(r,s,sec))
assert len(themes)==106 and themes[42]["id"]=="vesper", (len(themes))
ids=[t["id"] for t in themes]; assert len(set(ids))==106
doc={"sections":[{"id":"popular","label":"Popular","groups":[{"id":"dark","label":"Dark"},{"id":"light","label":"Light"}]},
                 {"id":"brands","label":"Brands","groups":[{"id":"dark","label":"Dark"},{"id":"light","label":"Light"}]}],
     "themes":themes}
open(os.path.join(os.path.dirname(os.path.abspath(__file__)),"gallery.json"),"w").write(json.dumps(doc,indent=2,ensure_ascii=False)+"\n")
print(len(themes))
