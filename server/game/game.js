// Quarvelin: catch the falling gems in the golden tray, dodge the red shards.
// Mouse or arrow keys (A/D too) move the tray; click, Space or Enter starts.
// A gem that reaches the floor or a shard that lands in the tray costs a life;
// every fifth gem in a row raises the points per gem; blue stars are a bonus.
(() => {
  const WIDTH = 800;
  const HEIGHT = 520;
  const GOLD = '#d4af37';
  const BACKGROUND = '#101014';
  const TRAY = { width: 120, height: 16, y: HEIGHT - 44, speed: 560 };
  const LIVES = 3;
  const POINTS = { gem: 10, star: 50 };

  const canvas = document.getElementById('game');
  const context = canvas.getContext('2d');
  const gemImage = document.getElementById('gem-image');
  const starImage = document.getElementById('star-image');
  const drawable = (image) => image && image.complete && image.naturalWidth > 0;

  const game = {
    phase: 'title', score: 0, best: 0, lives: LIVES, streak: 0, trayX: WIDTH / 2,
    elapsed: 0, nextSpawn: 0, items: [], sparks: [], hurt: 0, keys: new Set(),
  };
  const backdrop = Array.from({ length: 70 }, () => ({
    x: Math.random() * WIDTH, y: Math.random() * HEIGHT, r: Math.random() * 1.4 + 0.3, twinkle: Math.random() * 6,
  }));

  const random = (low, high) => low + Math.random() * (high - low);
  const multiplier = () => 1 + Math.floor(game.streak / 5);

  function start() {
    Object.assign(game, {
      phase: 'playing', score: 0, lives: LIVES, streak: 0, elapsed: 0, nextSpawn: 0.4, items: [], hurt: 0,
    });
  }

  function spawn() {
    const roll = Math.random();
    const kind = roll < 0.07 ? 'star' : roll < 0.27 ? 'shard' : 'gem';
    const size = kind === 'star' ? 34 : kind === 'shard' ? 24 : 32;
    const fall = Math.min(150 + game.elapsed * 7, 520) * (kind === 'star' ? 1.3 : random(0.9, 1.1));
    game.items.push({ kind, size, x: random(size, WIDTH - size), y: -size, fall, turn: random(-2, 2), angle: 0 });
  }

  function burst(x, y, color, count) {
    for (let i = 0; i < count; i += 1) {
      const direction = random(0, Math.PI * 2);
      const speed = random(60, 260);
      game.sparks.push({ x, y, dx: Math.cos(direction) * speed, dy: Math.sin(direction) * speed - 80, life: random(0.4, 0.9), color });
    }
  }

  function catchItem(item) {
    if (item.kind === 'shard') {
      game.lives -= 1;
      game.streak = 0;
      game.hurt = 0.35;
      burst(item.x, TRAY.y, '#e2725b', 24);
      return;
    }
    game.streak += 1;
    game.score += POINTS[item.kind] * multiplier();
    burst(item.x, TRAY.y, item.kind === 'star' ? '#9fd8ff' : GOLD, item.kind === 'star' ? 30 : 14);
  }

  function update(dt) {
    for (const spark of game.sparks) {
      spark.x += spark.dx * dt;
      spark.y += spark.dy * dt;
      spark.dy += 420 * dt;
      spark.life -= dt;
    }
    game.sparks = game.sparks.filter((spark) => spark.life > 0);
    game.hurt = Math.max(0, game.hurt - dt);
    if (game.phase !== 'playing') return;

    const left = game.keys.has('ArrowLeft') || game.keys.has('KeyA');
    const right = game.keys.has('ArrowRight') || game.keys.has('KeyD');
    game.trayX += ((right ? 1 : 0) - (left ? 1 : 0)) * TRAY.speed * dt;
    game.trayX = Math.min(Math.max(game.trayX, TRAY.width / 2), WIDTH - TRAY.width / 2);

    game.elapsed += dt;
    game.nextSpawn -= dt;
    if (game.nextSpawn <= 0) {
      spawn();
      game.nextSpawn = Math.max(0.3, 0.95 - game.elapsed * 0.012);
    }

    const kept = [];
    for (const item of game.items) {
      item.y += item.fall * dt;
      item.angle += item.turn * dt;
      const inTray = item.y + item.size / 2 >= TRAY.y && item.y - item.size / 2 <= TRAY.y + TRAY.height
        && Math.abs(item.x - game.trayX) <= TRAY.width / 2 + item.size / 4;
      if (inTray) {
        catchItem(item);
      } else if (item.y - item.size / 2 > HEIGHT) {
        if (item.kind === 'gem') {
          game.lives -= 1;
          game.streak = 0;
          game.hurt = 0.35;
        }
      } else {
        kept.push(item);
      }
    }
    game.items = kept;
    if (game.lives <= 0) {
      game.phase = 'over';
      game.best = Math.max(game.best, game.score);
    }
  }

  function drawGem(x, y, size, angle, image, fallback) {
    context.save();
    context.translate(x, y);
    context.rotate(angle);
    if (drawable(image)) {
      context.drawImage(image, -size / 2, -size / 2, size, size);
    } else {
      context.fillStyle = fallback;
      context.beginPath();
      context.moveTo(0, -size / 2);
      context.lineTo(size / 2, 0);
      context.lineTo(0, size / 2);
      context.lineTo(-size / 2, 0);
      context.fill();
    }
    context.restore();
  }

  function drawShard(item) {
    context.save();
    context.translate(item.x, item.y);
    context.rotate(item.angle * 2);
    context.fillStyle = '#c0392b';
    context.strokeStyle = '#ff9a85';
    context.lineWidth = 1.5;
    context.beginPath();
    for (let i = 0; i < 10; i += 1) {
      const radius = i % 2 === 0 ? item.size / 2 : item.size / 5;
      const a = (i / 10) * Math.PI * 2;
      context.lineTo(Math.cos(a) * radius, Math.sin(a) * radius);
    }
    context.closePath();
    context.fill();
    context.stroke();
    context.restore();
  }

  function drawText(text, x, y, size, color, align = 'center') {
    context.font = `600 ${size}px "DejaVu Sans", sans-serif`;
    context.textAlign = align;
    context.fillStyle = color;
    context.fillText(text, x, y);
  }

  function draw(time) {
    context.fillStyle = BACKGROUND;
    context.fillRect(0, 0, WIDTH, HEIGHT);
    for (const star of backdrop) {
      context.globalAlpha = 0.25 + 0.2 * Math.sin(time / 900 + star.twinkle);
      context.fillStyle = '#cfc8b4';
      context.fillRect(star.x, star.y, star.r, star.r);
    }
    context.globalAlpha = 1;
    if (game.hurt > 0) {
      context.fillStyle = `rgba(226, 114, 91, ${game.hurt * 0.5})`;
      context.fillRect(0, 0, WIDTH, HEIGHT);
    }

    for (const item of game.items) {
      if (item.kind === 'shard') drawShard(item);
      else if (item.kind === 'star') drawGem(item.x, item.y, item.size, item.angle, starImage, '#9fd8ff');
      else drawGem(item.x, item.y, item.size, 0, gemImage, GOLD);
    }
    for (const spark of game.sparks) {
      context.globalAlpha = Math.min(1, spark.life * 2);
      context.fillStyle = spark.color;
      context.fillRect(spark.x - 2, spark.y - 2, 4, 4);
    }
    context.globalAlpha = 1;

    context.fillStyle = GOLD;
    context.fillRect(game.trayX - TRAY.width / 2, TRAY.y, TRAY.width, TRAY.height);
    context.fillStyle = '#f7e08a';
    context.fillRect(game.trayX - TRAY.width / 2, TRAY.y, TRAY.width, 3);
    context.fillStyle = 'rgba(212, 175, 55, 0.35)';
    context.fillRect(0, HEIGHT - 6, WIDTH, 6);

    drawText(`Score ${game.score}`, 18, 34, 20, GOLD, 'left');
    if (multiplier() > 1) drawText(`x${multiplier()}`, 18, 60, 16, '#f7e08a', 'left');
    drawText(`Best ${game.best}`, WIDTH / 2, 34, 16, '#8d8779');
    for (let i = 0; i < LIVES; i += 1) {
      context.globalAlpha = i < game.lives ? 1 : 0.2;
      drawGem(WIDTH - 30 - i * 30, 26, 22, 0, gemImage, GOLD);
    }
    context.globalAlpha = 1;

    if (game.phase !== 'playing') {
      context.fillStyle = 'rgba(16, 16, 20, 0.72)';
      context.fillRect(0, 0, WIDTH, HEIGHT);
      if (game.phase === 'over') {
        drawText('Game over', WIDTH / 2, HEIGHT / 2 - 40, 44, GOLD);
        drawText(`Score ${game.score}`, WIDTH / 2, HEIGHT / 2 + 4, 22, '#cfc8b4');
        drawText('Click to play again', WIDTH / 2, HEIGHT / 2 + 50, 18, '#cfc8b4');
      } else {
        drawText('Catch the gems', WIDTH / 2, HEIGHT / 2 - 40, 44, GOLD);
        drawText('Mouse or arrow keys move the tray. Dodge the red shards.', WIDTH / 2, HEIGHT / 2 + 4, 17, '#cfc8b4');
        drawText('Click to play', WIDTH / 2, HEIGHT / 2 + 50, 18, '#cfc8b4');
      }
    }
  }

  function pointerX(event) {
    const box = canvas.getBoundingClientRect();
    return ((event.clientX - box.left) / box.width) * WIDTH;
  }

  canvas.addEventListener('pointermove', (event) => {
    if (game.phase === 'playing') game.trayX = pointerX(event);
  });
  canvas.addEventListener('click', (event) => {
    canvas.focus();
    if (game.phase !== 'playing') {
      start();
      game.trayX = pointerX(event);
    }
  });
  window.addEventListener('keydown', (event) => {
    if (['ArrowLeft', 'ArrowRight', 'KeyA', 'KeyD'].includes(event.code)) {
      game.keys.add(event.code);
      event.preventDefault();
    } else if ((event.code === 'Space' || event.code === 'Enter') && game.phase !== 'playing') {
      start();
      event.preventDefault();
    }
  });
  window.addEventListener('keyup', (event) => game.keys.delete(event.code));
  window.addEventListener('blur', () => game.keys.clear());

  let last = performance.now();
  function frame(time) {
    update(Math.min((time - last) / 1000, 0.05));
    last = time;
    draw(time);
    requestAnimationFrame(frame);
  }
  requestAnimationFrame(frame);

  // For the tests and for curious players in the developer tools.
  window.quarvelinGame = {
    snapshot: () => ({
      phase: game.phase, score: game.score, lives: game.lives, streak: game.streak, trayX: game.trayX,
      items: game.items.map(({ kind, x, y }) => ({ kind, x, y })),
    }),
  };
})();
